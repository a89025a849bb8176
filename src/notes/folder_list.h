#pragma once
// The user's folder names, kept by the engine and stored in the registry value "Folders" (REG_SZ, names
// joined by LF) under HKEY_CURRENT_USER. Engine thread only.
#include <string>
#include <string_view>
#include <vector>

#include "notes/note_record.h"

namespace dj {

// The program's settings key under HKEY_CURRENT_USER; fixed whatever the executable is called.
inline constexpr wchar_t kSettingsKeyPath[] = L"Software\\Brindle\\Deskjotter";

class FolderList {
  public:
    // keyPath: a key under HKEY_CURRENT_USER (tests pass one of their own).
    explicit FolderList(std::wstring keyPath = kSettingsKeyPath);

    // Replaces the list with the stored one; a missing or mistyped value gives an empty list.
    void LoadFolders();
    // Writes the list; a failed write is silent and leaves the old value.
    void SaveFolders() const;
    // Appends a name that is not empty and not yet listed (byte comparison, case counts), then saves. Callers
    // refuse names that are not usable folder names (text_rules.h) before: a NUL would end the stored value,
    // a CR or LF split the name.
    bool AddFolder(std::string_view name);
    // Renames a listed folder in place (to: a usable name, not yet listed), then saves.
    bool RenameFolder(std::string_view from, std::string_view to);
    // Takes a listed folder out, then saves.
    bool RemoveFolder(std::string_view name);
    // Start-up: appends the folders of the notes, in note order, that are not yet listed, and saves once
    // when any was appended. Returns how many were appended.
    int MergeNoteFolders(const std::vector<NoteRecord>& notes);

    const std::vector<std::string>& Folders() const { return folders_; }
    const std::wstring& KeyPath() const { return keyPath_; }

  private:
    std::wstring keyPath_;
    std::vector<std::string> folders_;
};

}  // namespace dj
