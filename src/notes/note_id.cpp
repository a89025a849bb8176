#include "notes/note_id.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/ascii_case.h"

namespace dj {

namespace {

// Windows opens the device for these names, with any extension, in any folder.
bool IsReservedDeviceName(std::string_view id) {
    const std::string_view stem = id.substr(0, id.find('.'));
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (AsciiEqualsIgnoreCase(stem, name)) return true;
    }
    if (stem.size() == 4 &&
        (AsciiEqualsIgnoreCase(stem.substr(0, 3), "COM") ||
         AsciiEqualsIgnoreCase(stem.substr(0, 3), "LPT")) &&
        stem[3] >= '0' && stem[3] <= '9') {
        return true;
    }
    return false;
}

// Where each sync engine's conflict marker begins in the name; ASCII, compared without letter case.
constexpr std::string_view kConflictMarkers[] = {
    ".sync-conflict-",      // Syncthing
    "'s conflicted copy ",  // Dropbox: "X (Ann's conflicted copy 2027-01-01).note"
    " (conflicted copy ",   // Nextcloud and newer ownCloud
    " (case conflict",      // Dropbox, names that differ only in letter case
    "_conflict-",           // older ownCloud
};

// Where the conflict marker of an id or file name begins, or npos.
template <typename Text>
size_t ConflictMarkerAt(const Text& text) {
    size_t first = Text::npos;
    for (std::string_view marker : kConflictMarkers) {
        if (text.size() < marker.size()) continue;
        for (size_t at = 0; at + marker.size() <= text.size(); ++at) {
            bool same = true;
            for (size_t i = 0; i < marker.size() && same; ++i) {
                const auto unit = text[at + i];
                const auto lowered = AsciiLower(unit);
                same = lowered == static_cast<decltype(lowered)>(marker[i]);
            }
            if (same) {
                first = std::min(first, at);
                break;
            }
        }
    }
    return first;
}

// OneDrive keeps both texts by putting the machine's name after the original's: "X-<PC name>.note". Any
// name may hold a '-', so only X of the form the program makes ("YYYYMMDDhhmmss-NNN") is taken for one.
// The length of that X at the start of text, or 0.
template <typename Text>
size_t OneDriveOriginalLength(const Text& text) {
    constexpr size_t kIdLength = 18;  // "YYYYMMDDhhmmss-NNN"
    if (text.size() <= kIdLength + 1 || text[14] != '-' || text[kIdLength] != '-') return 0;
    for (size_t i = 0; i < kIdLength; ++i) {
        if (i != 14 && (text[i] < '0' || text[i] > '9')) return 0;
    }
    return kIdLength;
}

}  // namespace

bool IsForeignFileName(std::wstring_view fileName) {
    return !fileName.empty() && (fileName.front() == L'.' || fileName.front() == L'~');
}

bool IsSyncConflictFileName(std::wstring_view fileName) {
    const size_t at = ConflictMarkerAt(fileName);
    return (at != std::wstring_view::npos && at > 0) || OneDriveOriginalLength(fileName) != 0;
}

std::string ConflictOriginalId(std::string_view id) {
    size_t at = ConflictMarkerAt(id);
    if (at == std::string_view::npos || at == 0) at = OneDriveOriginalLength(id);
    if (at == 0) return {};
    // Dropbox's marker lies inside the parentheses that follow the original's name.
    if (id[at] == '\'') {
        const size_t open = id.rfind(" (", at);
        if (open == std::string_view::npos || open == 0) return {};
        at = open;
    }
    return std::string(id.substr(0, at));
}

std::vector<std::string> ResolveSharedIds(const std::vector<ListedIdClaim>& claims) {
    std::set<std::string> owned;  // ids whose own file is listed
    for (const ListedIdClaim& claim : claims) {
        const std::string key = AsciiLowered(claim.settledId);
        if (key == AsciiLowered(claim.nameId)) owned.insert(key);
    }
    std::set<std::string> taken;
    std::vector<std::string> ids;
    ids.reserve(claims.size());
    for (const ListedIdClaim& claim : claims) {
        const std::string key = AsciiLowered(claim.settledId);
        const std::string nameKey = AsciiLowered(claim.nameId);
        std::string id(claim.settledId);
        if (taken.count(key) || (key != nameKey && owned.count(key))) {
            if (!IsSafeNoteId(claim.nameId) || taken.count(nameKey)) {
                ids.emplace_back();
                continue;
            }
            id = claim.nameId;
        }
        taken.insert(AsciiLowered(id));
        ids.push_back(std::move(id));
    }
    return ids;
}

bool IsSafeNoteId(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '\\' || c == '/' || c == ':') return false;
    }
    return !IsReservedDeviceName(id);
}

std::string FormatNoteId(int year, int month, int day, int hour, int minute, int second, unsigned sequence) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%03u", year, month, day, hour,
                                minute, second, sequence % 1000u);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string NoteIdFromFileName(std::wstring_view fileName) {
    constexpr std::wstring_view kExtension = L".note";
    if (fileName.size() <= kExtension.size()) return {};
    // File names compare without case on Windows, so "A.NOTE" is a note file too.
    const std::wstring_view extension = fileName.substr(fileName.size() - kExtension.size());
    if (!AsciiEqualsIgnoreCase(extension, kExtension)) return {};
    std::string id;
    id.reserve(fileName.size() - kExtension.size());
    for (wchar_t unit : fileName.substr(0, fileName.size() - kExtension.size())) {
        if (unit < 0x20 || unit > 0x7E) return {};
        id.push_back(static_cast<char>(unit));
    }
    return id;
}

}  // namespace dj
