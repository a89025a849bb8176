#pragma once
// The body streams of media answers: file bytes read into movable global memory, a fixed text, an empty
// stream, or a stream over the whole file for files too large to hold in memory.
#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "webview/com_ref.h"

namespace dj::media {

// count bytes of the file at offset, in a memory stream that owns its memory. False when the file cannot
// be opened or positioned or fewer bytes than count can be read; a count of 0 succeeds once the file is
// open and positioned. The file is opened for this one read and closed at once.
bool ReadFilePartStream(const std::wstring& path, std::uint64_t offset, std::uint64_t count,
                        webview::ComRef<IStream>* stream);
// A memory stream holding a copy of the bytes (none: an empty stream). Null when memory runs out.
webview::ComRef<IStream> MemoryStream(std::string_view bytes);
// The whole file, read from disk as the stream is read. Null when it cannot be opened.
webview::ComRef<IStream> FileStream(const std::wstring& path);

}  // namespace dj::media
