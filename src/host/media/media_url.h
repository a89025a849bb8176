#pragma once
// Which mapped folder and which file below it a media URL names, and which names are never served.
// Everything here works on UTF-8 bytes; the Windows edge converts.
#include <optional>
#include <string>
#include <string_view>

#include "platform/percent_decode.h"

namespace dj::media {

struct MediaUrlParts {
    bool hasKey = false;   // false: no '/' after the folder key, so no folder can match
    std::string key;       // the bytes before the first '/', as written (not percent-decoded)
    std::string relative;  // the bytes after it, percent-decoded, with every '/' turned into '\'
};

// The parts of a URI below prefix ("https://" + media host + "/", ASCII letter case ignored). Nothing
// when the URI does not begin with the prefix or has nothing after it: such a request is not ours.
// A query or fragment stays part of the path (a file name never has one, so "?t=5" finds nothing).
std::optional<MediaUrlParts> SplitMediaUrl(std::string_view uri, std::string_view prefix);

// A decoded relative path ('\'-separated) that must not be served: empty, a ':' anywhere (drive letters,
// alternate data streams), a ".." segment, or a NUL (which would cut the name short at the Windows edge).
bool IsRefusedRelativePath(std::string_view relative);

}  // namespace dj::media
