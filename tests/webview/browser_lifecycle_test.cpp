// The browser's start and end: a clear failure without a browser or when it does not start, and no
// browser process left once the environment is released, the program ends, or the program is killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "webview/browser/browser_processes.h"
#include "webview/webview.h"
#include "webview_test_support.h"

namespace dj::webview::test {
namespace {

// Sets DESKJOTTER_BROWSER in this process for the object's lifetime. The destructor removes the
// variable, so it does not put back a value that was there before.
class BrowserVariable {
  public:
    explicit BrowserVariable(const wchar_t* value) {
        ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", value);
    }
    ~BrowserVariable() { ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", nullptr); }
};

TEST(WebViewBrowserLifecycle, NoBrowserFoundFailsAtOnce) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    // Has to be set before the environment is created, and stays set until the test returns.
    BrowserVariable missing(L"/nonexistent/chromium");
    const Created created = CreateEnvironmentAndWait(folder.Child(L"profile"), 3000);
    EXPECT_EQ(created.callResult, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The call's own result carries this failure, so the completion handler must not run as well.
    EXPECT_FALSE(created.handled);
}

TEST(WebViewBrowserLifecycle, BrowserThatDoesNotStartFailsTheEnvironment) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    // This program can be started but exits at once with a failure status. The call therefore
    // returns S_OK and the failure comes later through the handler.
    BrowserVariable broken(L"/bin/false");
    const ULONGLONG start = ::GetTickCount64();
    const Created created = CreateEnvironmentAndWait(folder.Child(L"profile"), 20000);
    EXPECT_EQ(created.callResult, S_OK);
    ASSERT_TRUE(created.handled);
    EXPECT_EQ(created.handlerResult, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
    EXPECT_FALSE(created.environment);
    // The limit is below the 20000 ms wait above, so the failure has to come from noticing that
    // the process ended, not from a wait running out.
    EXPECT_LT(::GetTickCount64() - start, 15000u);
}

TEST(WebViewBrowserLifecycle, ReleasingTheEnvironmentEndsTheBrowser) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    const std::wstring profile = folder.Child(L"profile");
    HostWindow host(0, 0, 200, 150);
    {
        Created env = CreateEnvironmentAndWait(profile, 60000);
        ASSERT_TRUE(env.environment);
        Created made = CreateControllerAndWait(*env.environment, host.Handle());
        ASSERT_TRUE(made.controller);
        EXPECT_GT(CountBrowserProcesses(profile), 0);
        // The controller keeps the browser even when the host lets the environment go first.
        env.environment.reset();
        // Gives a wrongly started shutdown time to show. Counting at once could still find
        // processes that are about to end.
        PumpFor(300);
        EXPECT_GT(CountBrowserProcesses(profile), 0);
        // Drops the last reference this test holds, so from here nothing should keep the browser
        // alive.
        made.controller.reset();
    }
    // The processes end some time after the release, so the count is polled instead of read once.
    EXPECT_TRUE(PumpUntil([&] { return CountBrowserProcesses(profile) == 0; }, 10000));
}

// Under Wine: kills the Linux processes with SIGKILL, as a crash or a user's kill would end them.
bool KillLinuxProcesses(const std::vector<BrowserProcess>& processes) {
    // Builds one command for all processes: pids 41 and 57 give /bin/sh -c "kill -KILL 41 57". The
    // list must not be empty, which the caller checks first.
    std::wstring line = L"/bin/sh -c \"kill -KILL";
    for (const BrowserProcess& process : processes) line += L" " + std::to_wstring(process.pid);
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, hence the modifiable buffer from data() and
    // not a literal.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        return false;
    if (started.hThread) ::CloseHandle(started.hThread);
    if (started.hProcess) ::CloseHandle(started.hProcess);
    // True means only that the shell was started. The kill may still be under way, so the caller
    // waits for its effect.
    return true;
}

// Counters instead of flags, so that a second report of the same end shows up as 2.
struct FailureLog {
    int browserEnded = 0;
    int rendererEnded = 0;
};

// The context is the FailureLog passed at registration, which must outlive the web view. Other
// failure kinds are not counted.
void OnProcessFailed(void* context, WebView&, const ProcessFailedArgs& args) {
    auto& log = *static_cast<FailureLog*>(context);
    if (args.kind == ProcessFailedKind::BrowserProcessExited) ++log.browserEnded;
    if (args.kind == ProcessFailedKind::RenderProcessExited) ++log.rendererEnded;
}

TEST(WebViewBrowserLifecycle, KilledBrowserIsReportedOnceAndANewOneStartsForTheSameFolder) {
    SelectBackend(L"browser");
    dj::test::TempFolder folder(L"djwv");
    const std::wstring profile = folder.Child(L"profile");
    HostWindow host(0, 0, 200, 150);
    // Declared outside the block below so that it is still there when the web view that points to
    // it goes away.
    FailureLog log;
    {
        Created env = CreateEnvironmentAndWait(profile, 60000);
        ASSERT_TRUE(env.environment);
        Created made = CreateControllerAndWait(*env.environment, host.Handle());
        ASSERT_TRUE(made.controller);
        std::shared_ptr<WebView> view = made.controller->CoreWebView();
        ASSERT_TRUE(view);
        ASSERT_NE(view->AddProcessFailed(&OnProcessFailed, &log), 0u);
        const auto processes = ListBrowserProcesses(profile);
        ASSERT_FALSE(processes.empty());
        ASSERT_TRUE(KillLinuxProcesses(processes));
        ASSERT_TRUE(PumpUntil([&] { return log.browserEnded > 0; }, 20000));
        // Leaves time for a duplicate report to arrive before the count is compared with exactly
        // 1.
        PumpFor(500);
        EXPECT_EQ(log.browserEnded, 1);
        // The end of the whole browser is reported as that alone, without a renderer failure
        // beside it.
        EXPECT_EQ(log.rendererEnded, 0);
        // The dead browser's controller makes no new page.
        Created again = CreateControllerAndWait(*env.environment, host.Handle(), 10000);
        EXPECT_FALSE(again.controller);
        // The dead browser's controller is closed and its environment released before the same
        // profile folder is used again.
        made.controller->Close();
    }
    // What a host does next: a new environment for the same user data folder, with a working page.
    Created env = CreateEnvironmentAndWait(profile, 60000);
    ASSERT_TRUE(env.environment);
    Created made = CreateControllerAndWait(*env.environment, host.Handle());
    ASSERT_TRUE(made.controller);
    EXPECT_GT(CountBrowserProcesses(profile), 0);
    made.controller.reset();
    env.environment.reset();
    EXPECT_TRUE(PumpUntil([&] { return CountBrowserProcesses(profile) == 0; }, 15000));
}

// Runs the holder program in the given mode and waits until it has its page.
class Holder {
  public:
    Holder(const std::wstring& folder, const wchar_t* mode) {
        // The quotes keep a path with spaces in one argument. The holder needs both the folder and
        // the mode, or it returns before starting a browser.
        std::wstring line = L"\"" + dj::test::BinaryPath(L"tests/webview/webview_browser_holder.exe") +
                            L"\" \"" + folder + L"\" " + mode;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // On failure process_ stays zeroed and Process() returns null, which the tests check
        // before they wait. On success the process handle is kept for waiting and terminating.
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process_))
            ::CloseHandle(process_.hThread);
    }
    // Ends a holder that is still pumping messages when a test stops early. For one that has
    // already ended, TerminateProcess merely fails.
    ~Holder() {
        if (process_.hProcess) {
            ::TerminateProcess(process_.hProcess, 1);
            ::CloseHandle(process_.hProcess);
        }
    }
    HANDLE Process() const { return process_.hProcess; }

  private:
    PROCESS_INFORMATION process_{};
};

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WebViewBrowserLifecycle, KilledProgramLeavesNoBrowser) {
    dj::test::TempFolder folder(L"djwv");
    // Declared after the folder, so it is destroyed first and the holder is ended before the
    // folder's destructor runs.
    Holder holder(folder.Path(), L"wait");
    ASSERT_TRUE(holder.Process());
    // The holder writes this file after its controller exists. If it fails earlier it exits
    // without the file, and this wait runs out.
    ASSERT_TRUE(PumpUntil([&] { return Exists(folder.Child(L"ready")); }, 60000));
    EXPECT_GT(CountBrowserProcesses(folder.Child(L"profile")), 0);
    // Termination from outside runs no destructors in the holder, so its environment and
    // controller are never released.
    ASSERT_TRUE(::TerminateProcess(holder.Process(), 9));
    EXPECT_TRUE(PumpUntil([&] { return CountBrowserProcesses(folder.Child(L"profile")) == 0; }, 15000));
}

TEST(WebViewBrowserLifecycle, ProgramEndingWithoutReleaseLeavesNoBrowser) {
    dj::test::TempFolder folder(L"djwv");
    Holder holder(folder.Path(), L"exit");
    ASSERT_TRUE(holder.Process());
    ASSERT_EQ(::WaitForSingleObject(holder.Process(), 60000), WAIT_OBJECT_0);
    // Tells the intended exit from an early one: the holder also ends, with code 3 or 4, when it
    // gets no environment or controller, but then leaves no file.
    ASSERT_TRUE(Exists(folder.Child(L"ready")));
    EXPECT_TRUE(PumpUntil([&] { return CountBrowserProcesses(folder.Child(L"profile")) == 0; }, 15000));
}

}  // namespace
}  // namespace dj::webview::test
