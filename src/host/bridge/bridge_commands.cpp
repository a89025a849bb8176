// The page's commands that the host answers itself: pick dialogs, opening paths and web addresses, folder
// mapping for media, the clipboard, the window-preference switches and the elevated relaunch.
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "host/bridge/bridge.h"
#include "host/bridge/bridge_commands.h"
#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_messages.h"
#include "host/bridge/bridge_shell.h"
#include "host/bridge/bridge_wide.h"
#include "host/window/window.h"
#include "platform/clipboard_text.h"
#include "webview/com_ref.h"

namespace dj {
namespace {

std::wstring Field(std::wstring_view text, std::u16string_view key) {
    return AsWide(ReadTextField(AsU16(text), key));
}

std::vector<std::u16string> DialogPaths(IFileDialog* dialog, bool multi) {
    std::vector<std::u16string> paths;
    auto take = [&paths](IShellItem* item) {
        PWSTR path = nullptr;
        if (item && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
            paths.emplace_back(AsU16(path));
            ::CoTaskMemFree(path);
        }
    };
    if (multi) {
        webview::ComRef<IFileOpenDialog> open;
        if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(open.Put())))) {
            webview::ComRef<IShellItemArray> items;
            DWORD count = 0;
            if (SUCCEEDED(open->GetResults(items.Put())) && SUCCEEDED(items->GetCount(&count))) {
                for (DWORD i = 0; i < count; ++i) {
                    webview::ComRef<IShellItem> item;
                    if (SUCCEEDED(items->GetItemAt(i, item.Put()))) take(item.Get());
                }
            }
        }
    }
    if (paths.empty()) {
        webview::ComRef<IShellItem> item;
        if (SUCCEEDED(dialog->GetResult(item.Put()))) take(item.Get());
    }
    return paths;
}

// Runs the dialog; false when it could not be made or the user did not pick anything.
bool RunPickDialog(ToolHost& host, const std::wstring& mode, const std::wstring& title,
                   const std::wstring& filter, const std::wstring& defaultName,
                   std::vector<std::u16string>* paths) {
    const bool save = mode == L"save";
    webview::ComRef<IFileDialog> dialog;
    if (FAILED(::CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                  CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                  reinterpret_cast<void**>(dialog.Put()))) ||
        !dialog) {
        return false;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    if (save) {
        options |= FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN;
    } else if (mode == L"folder") {
        options |= FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    } else {
        options |= FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST;
        if (mode == L"multi") options |= FOS_ALLOWMULTISELECT;
    }
    dialog->SetOptions(options);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    const std::vector<FileType> types = FileTypesFromFilter(AsU16(filter));
    std::vector<std::wstring> texts;
    texts.reserve(types.size() * 2);
    std::vector<COMDLG_FILTERSPEC> fileTypes;
    for (const auto& [name, pattern] : types) {
        texts.push_back(AsWide(name));
        texts.push_back(AsWide(pattern));
    }
    for (size_t i = 0; i < types.size(); ++i)
        fileTypes.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
    dialog->SetFileTypes(static_cast<UINT>(fileTypes.size()), fileTypes.data());
    if (save && !defaultName.empty()) {
        webview::ComRef<IFileSaveDialog> saveDialog;
        if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(saveDialog.Put()))))
            saveDialog->SetFileName(defaultName.c_str());
    }
    if (FAILED(dialog->Show(host.window.mainWindow))) return false;
    *paths = DialogPaths(dialog.Get(), mode == L"multi");
    return true;
}

}  // namespace

void HandlePickMessage(ToolHost& host, std::wstring_view text) {
    const std::wstring id = Field(text, u"id");
    std::wstring mode = Field(text, u"mode");
    if (mode.empty()) mode = Field(text, u"kind") == L"folder" ? L"folder" : L"open";
    std::vector<std::u16string> paths;
    const bool picked = RunPickDialog(host, mode, Field(text, u"title"), Field(text, u"filter"),
                                      Field(text, u"defaultName"), &paths);
    DeliverToPage(host,
                  AsWide(PickMessage(AsU16(id), !picked, picked ? paths : std::vector<std::u16string>{})));
}

void HandleOpenPathMessage(ToolHost& host, std::wstring_view text) {
    const std::wstring path = Field(text, u"path");
    const bool ok =
        !path.empty() && ShellOpen(host.window.mainWindow, L"open", path.c_str(), nullptr, nullptr);
    DeliverToPage(host, AsWide(ActionMessage(ReadTextField(AsU16(text), u"id"), ok)));
}

void HandleOpenUrlMessage(ToolHost& host, std::wstring_view text) {
    const std::wstring url = Field(text, u"url");
    const bool ok =
        IsWebUrl(AsU16(url)) && ShellOpen(host.window.mainWindow, L"open", url.c_str(), nullptr, nullptr);
    DeliverToPage(host, AsWide(ActionMessage(ReadTextField(AsU16(text), u"id"), ok)));
}

void HandleMapFolderMessage(ToolHost& host, std::wstring_view text) {
    const std::u16string id = ReadTextField(AsU16(text), u"id");
    std::wstring path = Field(text, u"path");
    auto fail = [&](std::u16string_view message) {
        DeliverToPage(host, AsWide(MapFolderFailureMessage(id, message)));
    };
    if (path.empty()) return fail(u"路径为空");
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), 32768, full.data(), nullptr);
    if (length >= 1 && length <= 32767) path.assign(full.data(), length);
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(u"路径不存在");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const size_t separator = path.find_last_of(L"\\/");
        if (separator != std::wstring::npos && separator >= 3) path.resize(separator);
    }
    std::wstring lower = path;
    if (!lower.empty()) ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    const std::wstring mediaHost = host.config.mediaHost ? host.config.mediaHost : L"";
    auto known = host.media.mappedBaseUrls.find(lower);
    std::wstring baseUrl;
    if (known != host.media.mappedBaseUrls.end()) {
        baseUrl = known->second;
    } else {
        if (!host.page.environment) return fail(u"媒体通道尚未就绪");
        const std::wstring key = std::to_wstring(++host.media.folderKeyCounter);
        host.media.mappedFolders[key] = path;
        baseUrl = L"https://" + mediaHost + L"/" + key + L"/";
        host.media.mappedBaseUrls[lower] = baseUrl;
    }
    DeliverToPage(host, AsWide(MapFolderSuccessMessage(id, AsU16(mediaHost), AsU16(baseUrl))));
}

void HandleClipboardMessage(ToolHost& host, std::wstring_view text) {
    const std::u16string id = ReadTextField(AsU16(text), u"id");
    if (Field(text, u"op") == L"write") {
        const bool ok = WriteClipboardText(host.window.mainWindow, Field(text, u"text"));
        DeliverToPage(host, AsWide(ClipboardMessage(id, ok, u"")));
        return;
    }
    const std::wstring pasted = ReadClipboardText(host.window.mainWindow).value_or(std::wstring());
    DeliverToPage(host, AsWide(ClipboardMessage(id, true, AsU16(pasted))));
}

void HandleWinprefMessage(ToolHost& host, std::wstring_view text) {
    const std::u16string_view units = AsU16(text);
    if (Field(text, u"op") == L"set") {
        SetPlacementSaving(host, ReadBoolField(units, u"saveSize", host.window.saveSize),
                           ReadBoolField(units, u"savePos", host.window.savePosition));
    }
    DeliverToPage(host, AsWide(WinprefMessage(ReadTextField(units, u"id"), host.window.saveSize,
                                              host.window.savePosition)));
}

void HandleRelaunchAdminMessage(ToolHost& host, std::wstring_view text) {
    std::wstring args = Field(text, u"args");
    if (args.empty()) args = host.page.launchArgs;
    wchar_t exe[260] = {};
    ::GetModuleFileNameW(nullptr, exe, 260);
    const bool ok =
        ShellOpen(host.window.mainWindow, L"runas", exe, args.c_str(), host.window.exeFolder.c_str());
    DeliverToPage(host, AsWide(RelaunchAdminMessage(ok)));
    if (ok && host.window.mainWindow) ::PostMessageW(host.window.mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace dj
