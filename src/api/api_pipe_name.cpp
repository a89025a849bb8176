#include "api/api_pipe_name.h"

#include <sddl.h>

#include "api/api_envelope.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {
std::vector<BYTE> ReadCurrentUserSid() {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
    UniqueHandle token(rawToken);
    // TOKEN_USER plus the largest SID (68 bytes) fits easily; the fixed size avoids a second query.
    alignas(TOKEN_USER) BYTE buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size)) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    if (sid == nullptr || !::IsValidSid(sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}
}  // namespace

std::vector<BYTE> CurrentUserSid() {
    // The user of a process token never changes, so it is read once.
    static const std::vector<BYTE> sid = ReadCurrentUserSid();
    return sid;
}

std::wstring CurrentUserSidString() {
    std::vector<BYTE> sid = CurrentUserSid();
    if (sid.empty()) return {};
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid.data(), &text)) return {};
    UniqueLocalMemory owner(reinterpret_cast<HLOCAL>(text));
    return text;
}

std::wstring PipeNameFor(const wchar_t* applicationName) {
    return PipeNameForUser(applicationName, CurrentUserSidString());
}

std::wstring PipeNameForUser(const wchar_t* applicationName, const std::wstring& sidString) {
    std::wstring name = L"\\\\.\\pipe\\";
    name += (applicationName != nullptr && applicationName[0] != L'\0') ? applicationName : L"Benchkit";
    name += L".Api.v1";
    if (!sidString.empty()) name += L"." + sidString;
    return name;
}

std::string ApiNameFor(std::wstring_view appName) {
    // A name that converts to nothing (empty, or NUL first) counts as missing.
    std::string name = WideToUtf8(appName);
    if (name.empty()) name = kDefaultAppName;
    name.append(kApiNameSuffix);
    return name;
}

std::string ApiNameFor(const wchar_t* appName) {
    return ApiNameFor(appName ? std::wstring_view(appName) : std::wstring_view());
}

}  // namespace dj
