#pragma once
// The bridge's wire forms: what the page sends (recognised in a fixed order) and the compact JSON objects
// the host answers with, members in a fixed order, no blanks. Pure (UTF-16 units as char16_t).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dj {

enum class PageMessageKind {
    Theme,          // begins with "__theme:"
    Border,         // begins with "__border:"
    FirstFrame,     // "__firstFrame"
    WindowControl,  // "drag", "min", "max", "close", "close-ready", "close-cancel"
    Run,
    Cancel,
    Pick,
    OpenPath,
    OpenUrl,
    MapFolder,
    Clipboard,
    Winpref,
    RelaunchAdmin,
    Other,  // for the tool's own message handler, or ignored
};

// The first rule that matches decides; "type" is compared exactly, letter case included.
PageMessageKind ClassifyPageMessage(std::u16string_view text);

// Text escaping of every answer: \t \n \r \" \\ ; any other unit below 0x20 as \u00XX; the rest,
// non-ASCII included, is copied. The page reads back exactly the text given.
void AppendEscapedText(std::u16string& out, std::u16string_view text);

std::u16string RunResultMessage(std::u16string_view id, int code, std::u16string_view out, bool canceled,
                                bool timeout);
std::u16string MapFolderSuccessMessage(std::u16string_view id, std::u16string_view host,
                                       std::u16string_view baseUrl);
std::u16string MapFolderFailureMessage(std::u16string_view id, std::u16string_view message);
std::u16string PickMessage(std::u16string_view id, bool cancel, const std::vector<std::u16string>& paths);
std::u16string ClipboardMessage(std::u16string_view id, bool ok, std::u16string_view text);
// openPath and openUrl answers.
std::u16string ActionMessage(std::u16string_view id, bool ok);
std::u16string WinprefMessage(std::u16string_view id, bool saveSize, bool savePos);
// Always carries the id "relaunchAdmin", whatever the request's id was.
std::u16string RelaunchAdminMessage(bool ok);
std::u16string DropMessage(const std::vector<std::u16string>& paths);
std::u16string LaunchMessage(std::u16string_view args);

// A web address the host may hand to the system: "http://" or "https://", ASCII case ignored.
bool IsWebUrl(std::u16string_view url);

// The file types of a pick dialog from the page's filter text: pairs of (name, pattern), always ending
// with the all-files pair.
using FileType = std::pair<std::u16string, std::u16string>;
std::vector<FileType> FileTypesFromFilter(std::u16string_view filter);

}  // namespace dj
