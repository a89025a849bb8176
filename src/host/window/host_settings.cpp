#include "host/window/host_settings.h"

#include "host/window/host_frame.h"
#include "host/window/window.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

UniqueRegKey OpenForReading(const std::wstring& settingsKey) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    return UniqueRegKey(key);
}

std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

// "WinMax" counts when non-zero whatever its type; a value longer than four bytes cannot be read here.
bool ReadNonZero(HKEY key, const wchar_t* name) {
    BYTE data[4] = {};
    DWORD size = sizeof(data);
    if (::RegQueryValueExW(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
    for (DWORD i = 0; i < size && i < sizeof(data); ++i)
        if (data[i]) return true;
    return false;
}

}  // namespace

std::optional<DWORD> ReadSettingDword(const std::wstring& settingsKey, const wchar_t* name) {
    UniqueRegKey key = OpenForReading(settingsKey);
    if (!key) return std::nullopt;
    return ReadDword(key.Get(), name);
}

HostWindowPrefs ReadHostWindowPrefs(const std::wstring& settingsKey) {
    HostWindowPrefs prefs;
    UniqueRegKey key = OpenForReading(settingsKey);
    if (!key) return prefs;
    prefs.saveSize = ReadDword(key.Get(), L"SaveWinSize").value_or(1) != 0;
    prefs.savePosition = ReadDword(key.Get(), L"SaveWinPos").value_or(1) != 0;
    const auto x = ReadDword(key.Get(), L"WinX");
    const auto y = ReadDword(key.Get(), L"WinY");
    const auto w = ReadDword(key.Get(), L"WinW");
    const auto h = ReadDword(key.Get(), L"WinH");
    SavedPlacement& saved = prefs.saved;
    saved.positionValid = x && y;
    if (saved.positionValid) {
        saved.x = static_cast<int>(*x);
        saved.y = static_cast<int>(*y);
    }
    saved.sizeValid = w && h && *w != 0 && *h != 0;
    if (saved.sizeValid) {
        saved.width = static_cast<int>(*w);
        saved.height = static_cast<int>(*h);
    }
    saved.maximized = ReadNonZero(key.Get(), L"WinMax");
    return prefs;
}

bool WriteSettingDwords(const std::wstring& settingsKey, std::initializer_list<SettingValue> values) {
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(raw);
    for (const SettingValue& item : values)
        ::RegSetValueExW(key.Get(), item.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&item.value),
                         sizeof(item.value));
    return true;
}

void SaveWindowPlacement(ToolHost& host) {
    if (!host.window.mainWindow || !::IsWindow(host.window.mainWindow)) return;
    if (!host.window.saveSize && !host.window.savePosition) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(host.window.mainWindow, &placement)) return;
    const RECT& normal = placement.rcNormalPosition;
    if (normal.left >= normal.right || normal.top >= normal.bottom) return;
    const bool maximized = ::IsZoomed(host.window.mainWindow) || (placement.showCmd == SW_SHOWMINIMIZED &&
                                                                  (placement.flags & WPF_RESTORETOMAXIMIZED));
    if (host.window.savePosition && host.window.saveSize) {
        WriteSettingDwords(host.window.settingsKey,
                           {{L"WinX", static_cast<DWORD>(normal.left)},
                            {L"WinY", static_cast<DWORD>(normal.top)},
                            {L"WinW", static_cast<DWORD>(normal.right - normal.left)},
                            {L"WinH", static_cast<DWORD>(normal.bottom - normal.top)},
                            {L"WinMax", maximized ? 1u : 0u}});
    } else if (host.window.savePosition) {
        WriteSettingDwords(host.window.settingsKey, {{L"WinX", static_cast<DWORD>(normal.left)},
                                                     {L"WinY", static_cast<DWORD>(normal.top)}});
    } else {
        WriteSettingDwords(host.window.settingsKey,
                           {{L"WinW", static_cast<DWORD>(normal.right - normal.left)},
                            {L"WinH", static_cast<DWORD>(normal.bottom - normal.top)},
                            {L"WinMax", maximized ? 1u : 0u}});
    }
}

void SetPlacementSaving(ToolHost& host, bool saveSize, bool savePosition) {
    host.window.saveSize = saveSize;
    host.window.savePosition = savePosition;
    WriteSettingDwords(host.window.settingsKey,
                       {{L"SaveWinSize", saveSize ? 1u : 0u}, {L"SaveWinPos", savePosition ? 1u : 0u}});
}

void SaveZoomPermille(ToolHost& host, double zoom) {
    WriteSettingDwords(host.window.settingsKey,
                       {{L"ZoomPermille", static_cast<DWORD>(ZoomPermilleOf(zoom))}});
}

std::optional<int> ReadZoomPermille(const ToolHost& host) {
    const auto stored = ReadSettingDword(host.window.settingsKey, L"ZoomPermille");
    if (!stored) return std::nullopt;
    return ClampZoomPermille(*stored);
}

}  // namespace dj
