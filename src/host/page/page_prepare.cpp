#include "host/page/page_prepare.h"

#include <shlobj.h>

#include <algorithm>

#include "host/bridge/bridge.h"
#include "host/page/page_text.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {

std::string RcDataBytes(HMODULE module, int resourceId) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, found);
    if (!data || size == 0) return {};
    return std::string(static_cast<const char*>(data), size);
}

std::wstring PageTextFromUtf8(std::string_view bytes) {
    return Utf8ToWide(bytes, Nuls::Kept);
}

PreparedPage PreparePageFrom(HMODULE module, int pageResourceId, int pageIconResourceId,
                             const wchar_t* cliName, std::wstring_view appTitle) {
    PreparedPage prepared;
    const std::wstring raw = PageTextFromUtf8(RcDataBytes(module, pageResourceId));
    const std::string icon = pageIconResourceId > 0 ? RcDataBytes(module, pageIconResourceId) : std::string();
    prepared.page = AsWide(ReplaceIconPlaceholders(AsU16(raw), IconDataUrl(icon)));
    prepared.windowTitle = AsWide(PageTitle(AsU16(prepared.page), AsU16(appTitle)));
    prepared.cliName = cliName != nullptr ? std::wstring(cliName) : AsWide(PageCliName(AsU16(prepared.page)));
    return prepared;
}

namespace {

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string buffer(65536, '\0');
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
        bytes->append(buffer.data(), got);
    return true;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool WriteIfChanged(const std::wstring& path, std::string_view bytes) {
    std::string current;
    if (ReadWholeFile(path, &current) && current == bytes) return false;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    constexpr size_t kPiece = 0x10000000;
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min(kPiece, bytes.size() - done));
        DWORD written = 0;
        if (!::WriteFile(file.Get(), bytes.data() + done, piece, &written, nullptr) || written == 0) break;
        done += written;
    }
    return true;
}

std::wstring PreparePageFolderIn(const std::wstring& base, const std::wstring& toolName,
                                 const std::wstring& page, std::string_view kitScript,
                                 std::string_view kitStyleSheet) {
    if (base.empty() || page.empty()) return {};
    const std::wstring folder = base + L"\\" + toolName + L"\\web";
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    WriteIfChanged(folder + L"\\index.html", WideToUtf8(page, Nuls::Kept));
    if (!FileExists(folder + L"\\index.html")) return {};
    WriteIfChanged(folder + L"\\app.js", kitScript);
    WriteIfChanged(folder + L"\\app.css", kitStyleSheet);
    return FileExists(folder + L"\\app.css") ? folder : std::wstring();
}

std::wstring LocalAppDataFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

std::wstring UserDataFolderIn(const std::wstring& base, const std::wstring& dataFolderName) {
    if (!base.empty()) {
        const std::wstring path = base + L"\\" + dataFolderName;
        ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
        const std::wstring probe = path + L"\\~w.tmp";
        HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            ::DeleteFileW(probe.c_str());
            return path;
        }
    }
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring path = std::wstring(temp) + dataFolderName;
    ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

}  // namespace dj
