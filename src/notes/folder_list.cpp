/*
 * Keeps an ordered list of UTF-8 folder names in memory and mirrors it to one registry value.
 * Loading converts the stored UTF-16 text and splits it into names; saving joins them and converts
 * back. The editing methods leave the list rules to the folder_names functions and save only when
 * those report a change. Each save writes the whole list, so LoadFolders has to run before the
 * first edit or the stored names are overwritten.
 */
#include "notes/folder_list.h"

#include <windows.h>

#include "notes/folder_names.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

constexpr wchar_t kFoldersValue[] = L"Folders";

// The stored text up to its first zero unit; empty when the value is missing, not REG_SZ, or too short.
std::wstring ReadFoldersValue(const std::wstring& keyPath) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return {};
    UniqueRegKey key(raw);
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.Get(), kFoldersValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size < sizeof(wchar_t)) {
        return {};
    }
    // Whole units plus two zero units, so the text ends in a zero even if the stored one does not.
    std::wstring buffer(size / sizeof(wchar_t) + 2, L'\0');
    // In bytes, as the registry counts: a stored size of 7 gives 3 + 2 units, so 10 bytes.
    DWORD bufferBytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key.Get(), kFoldersValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &bufferBytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    // Cuts off the terminator and the padding, which would otherwise end up in the last name.
    buffer.resize(buffer.find(L'\0'));
    return buffer;
}

}  // namespace

FolderList::FolderList(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

void FolderList::LoadFolders() {
    folders_ = SplitFolderNames(WideToUtf8(ReadFoldersValue(keyPath_)));
}

void FolderList::SaveFolders() const {
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                          nullptr, &raw, nullptr) != ERROR_SUCCESS) {
        return;
    }
    UniqueRegKey key(raw);
    // The size written below includes the terminator: "A", LF, "B" is 3 units, so 8 bytes. An
    // empty list is stored as 2 bytes and loads as empty again.
    const std::wstring text = Utf8ToWide(JoinFolderNames(folders_));
    ::RegSetValueExW(key.Get(), kFoldersValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool FolderList::AddFolder(std::string_view name) {
    if (!AppendFolderName(folders_, name)) return false;
    SaveFolders();
    return true;
}

bool FolderList::RenameFolder(std::string_view from, std::string_view to) {
    if (!RenameFolderName(folders_, from, to)) return false;
    SaveFolders();
    return true;
}

bool FolderList::RemoveFolder(std::string_view name) {
    if (!RemoveFolderName(folders_, name)) return false;
    SaveFolders();
    return true;
}

int FolderList::MergeNoteFolders(const std::vector<NoteRecord>& notes) {
    const int added = AppendNoteFolders(folders_, notes);
    if (added > 0) SaveFolders();
    return added;
}

}  // namespace dj
