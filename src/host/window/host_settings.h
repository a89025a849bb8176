#pragma once
// The window preferences under the tool's settings key (HKEY_CURRENT_USER). Missing or unreadable values
// mean defaults; write failures are not reported.
#include <windows.h>

#include <optional>
#include <string>

#include "host/window/host_placement.h"

namespace dj {

struct HostWindowPrefs {
    bool saveSize = true;
    bool savePosition = true;
    SavedPlacement saved;
};

HostWindowPrefs ReadHostWindowPrefs(const std::wstring& settingsKey);
// A 4-byte REG_DWORD value; nullopt when missing or of another type or size.
std::optional<DWORD> ReadSettingDword(const std::wstring& settingsKey, const wchar_t* name);
// Writes 4-byte REG_DWORD values, creating the key; false when the key cannot be opened for writing.
struct SettingValue {
    const wchar_t* name;
    DWORD value;
};
bool WriteSettingDwords(const std::wstring& settingsKey, std::initializer_list<SettingValue> values);

}  // namespace dj
