// The road that Windows users take: the layer starts a Windows browser with two inherited pipe handles in
// a job object. Under Wine the browser is the relay program (browser_relay.cpp), which checks what it was
// given and passes every DevTools byte on to a Linux Chromium.
#include <windows.h>

#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "webview/webview.h"
#include "webview/wide_text.h"
#include "webview_test_support.h"

namespace dj::webview::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Variable {
  public:
    Variable(const wchar_t* name, const std::wstring& value) : name_(name) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~Variable() { ::SetEnvironmentVariableW(name_, nullptr); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

  private:
    const wchar_t* name_;
};

std::wstring RelayPath() {
    return dj::test::BinaryPath(L"tests/webview/webview_browser_relay.exe");
}

std::string ReadReport(const std::wstring& profile) {
    UniqueFile file(::CreateFileW((profile + L"\\relay-report.txt").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    std::string text(64 * 1024, '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) return {};
    text.resize(read);
    return text;
}

// The numbers of the report's "handles:" line.
std::vector<std::uintptr_t> ReportedHandles(const std::string& report) {
    std::vector<std::uintptr_t> handles;
    const size_t at = report.find("handles:");
    if (at == std::string::npos) return handles;
    std::istringstream line(report.substr(at + 8, report.find('\n', at) - at - 8));
    std::uintptr_t value = 0;
    while (line >> value) handles.push_back(value);
    return handles;
}

TEST(WebViewWindowsRoad, BrowserInheritsOnlyItsTwoPipesAndGetsTheSwitches) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    const std::wstring profile = folder.Child(L"profile");
    Variable browser(L"DESKJOTTER_BROWSER", RelayPath());
    Variable expected(L"DJ_RELAY_EXPECT_USER_DATA", profile);
    // An inheritable handle of the program's own, as a program has them: it must stay out of the browser.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle bystander(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(bystander);
    HostWindow host(0, 0, 200, 150);

    Created env = CreateEnvironmentAndWait(profile, 60000);
    const std::string report = ReadReport(profile);
    ASSERT_TRUE(env.environment) << report;
    Created made = CreateControllerAndWait(*env.environment, host.Handle());
    ASSERT_TRUE(made.controller) << report;

    const std::vector<std::uintptr_t> handles = ReportedHandles(report);
    ASSERT_EQ(handles.size(), 2u) << report;
    EXPECT_THAT(handles, Not(::testing::Contains(reinterpret_cast<std::uintptr_t>(bystander.Get()))));
    EXPECT_THAT(report, HasSubstr(" --remote-debugging-pipe "));
    EXPECT_THAT(report, HasSubstr(" --remote-debugging-io-pipes=" + std::to_string(handles[0]) + "," +
                                  std::to_string(handles[1]) + " "));
    EXPECT_THAT(report, HasSubstr(" --user-data-dir=" + WideToUtf8KeepingSurrogates(profile) + " "));
    EXPECT_THAT(report, HasSubstr("\nrelaying\n"));
}

// The relay's own check of the folder can fail: then the layer sees a browser that ends before answering.
TEST(WebViewWindowsRoad, BrowserGivenAnotherFolderRefusesAndTheEnvironmentFails) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    const std::wstring profile = folder.Child(L"profile");
    Variable browser(L"DESKJOTTER_BROWSER", RelayPath());
    Variable expected(L"DJ_RELAY_EXPECT_USER_DATA", folder.Child(L"another"));

    const Created env = CreateEnvironmentAndWait(profile, 60000);
    EXPECT_EQ(env.callResult, S_OK);
    ASSERT_TRUE(env.handled);
    EXPECT_EQ(env.handlerResult, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
    EXPECT_THAT(ReadReport(profile), HasSubstr("refused: user data folder"));
}

DWORD ChildNamed(DWORD parent, const wchar_t* name) {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!snapshot || !::Process32FirstW(snapshot.Get(), &entry)) return 0;
    do {
        if (entry.th32ParentProcessID == parent && ::lstrcmpiW(entry.szExeFile, name) == 0)
            return entry.th32ProcessID;
    } while (::Process32NextW(snapshot.Get(), &entry));
    return 0;
}

// A browser whose pipe closes need not end (the relay does not): the job is what ends it, with its Chromium.
TEST(WebViewWindowsRoad, KilledProgramEndsTheBrowserThroughItsJob) {
    dj::test::TempFolder folder(L"djwv");
    const std::wstring profile = folder.Child(L"profile");
    Variable browser(L"DESKJOTTER_BROWSER", RelayPath());
    std::wstring line = L"\"" + dj::test::BinaryPath(L"tests/webview/webview_browser_holder.exe") + L"\" \"" +
                        folder.Path() + L"\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &started));
    UniqueHandle holder(started.hProcess);
    UniqueHandle holderThread(started.hThread);
    const bool ready = PumpUntil(
        [&] { return ::GetFileAttributesW(folder.Child(L"ready").c_str()) != INVALID_FILE_ATTRIBUTES; },
        60000);
    if (!ready) ::TerminateProcess(holder.Get(), 1);
    ASSERT_TRUE(ready) << ReadReport(profile);
    UniqueHandle relay(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                     ChildNamed(started.dwProcessId, L"webview_browser_relay.exe")));
    ASSERT_TRUE(relay);
    ASSERT_GT(CountBrowserProcesses(profile), 0);

    ASSERT_TRUE(::TerminateProcess(holder.Get(), 9));
    const ULONGLONG killed = ::GetTickCount64();
    const bool relayEnded = ::WaitForSingleObject(relay.Get(), 2000) == WAIT_OBJECT_0;
    const ULONGLONG relayMs = ::GetTickCount64() - killed;
    const bool chromiumEnded = PumpUntil([&] { return CountBrowserProcesses(profile) == 0; }, 2000);
    const ULONGLONG chromiumMs = ::GetTickCount64() - killed;
    std::printf("after the kill: relay gone in %llu ms, Chromium in %llu ms\n", relayMs, chromiumMs);
    EXPECT_TRUE(relayEnded);
    EXPECT_TRUE(chromiumEnded);
    // Whatever the outcome, nothing of this case outlives it: the relay's end ends its Chromium.
    if (!relayEnded) ::TerminateProcess(relay.Get(), 1);
    if (!chromiumEnded) {
        EXPECT_TRUE(PumpUntil([&] { return CountBrowserProcesses(profile) == 0; }, 15000));
    }
}

}  // namespace
}  // namespace dj::webview::test
