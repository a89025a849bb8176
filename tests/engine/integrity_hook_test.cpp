// The manager page's side of the rules that keep note text and folder names whole: the same refusals as the
// API's, answered through the native hook with the real engine.
#include <gtest/gtest.h>

#include "platform/unique_handle.h"
#include "support/hook_fixture.h"

namespace dj::test {
namespace {

using ManagerIntegrity = HookTest;

std::wstring StoredFolders(const std::wstring& settingsKey) {
    wchar_t value[256] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_CURRENT_USER, settingsKey.c_str(), L"Folders", RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS) {
        return L"<none>";
    }
    return value;
}

TEST_F(ManagerIntegrity, FolderNamesWithControlCharactersAreRefused) {
    UiOk(L"--ui init");
    UiOk(L"--ui folders-add --name Work");
    for (const wchar_t* line :
         {L"--ui folders-add --name \"a\x0001"
          L"b\"",
          L"--ui folders-add --name \"x\x007F\"", L"--ui folders-add --name \"tab\there\""}) {
        SCOPED_TRACE(std::string(line, line + wcslen(line)));
        const HookAnswer refused = Ui(line);
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.text,
                  R"({"ok":false,"errorCode":"bad_arguments","message":"文件夹名称不能包含控制字符"})");
    }
    // The create and update of the page take the API's rule.
    const HookAnswer created =
        Ui(L"--ui create --body x --folder \"a\x0001"
           L"b\"");
    EXPECT_EQ(created.code, 2);
    EXPECT_NE(created.text.find("\"errorCode\":\"bad_arguments\""), std::string::npos) << created.text;
    EXPECT_EQ(StoredFolders(SettingsKey()), L"Work");
    EXPECT_EQ(OpenWindowCount(), 0);
}

}  // namespace
}  // namespace dj::test
