// The child launchers of the tests (run to the end, and serving until the input ends): output and exit
// code come back, every wait is bounded, a descendant that keeps the child's output pipe open does not hold
// the caller up, and only the child's own standard handles reach it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unique_handle.h"
#include "support/child_process.h"
#include "support/server_child.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

constexpr wchar_t kProbeVariable[] = L"DJ_CHILD_PROCESS_TEST_HANDLE";

std::wstring Self() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

// The long-running child of the ServerChild cases.
std::wstring ServerHelper(const std::wstring& mode) {
    return L"\"" + BinaryPath(L"bin/test-server-child.exe") + L"\" " + mode;
}

std::wstring SelfRunning(const std::wstring& filter) {
    return L"\"" + Self() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
}

// Child: writes to both streams and echoes its input.
TEST(DISABLED_ChildHelper, Echo) {
    std::string input;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), stdin)) > 0) input.append(buffer, got);
    std::printf("input=%s\n", input.c_str());
    std::fprintf(stderr, "to the error stream\n");
}

// Child: starts a grandchild that inherits its standard handles (as Wine's desktop process does) and
// leaves at once; prints the grandchild's id.
TEST(DISABLED_ChildHelper, LeaveAGrandchildBehind) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = SelfRunning(L"DISABLED_ChildHelper.Linger");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &si, &pi));
    std::printf("grandchild=%lu\n", pi.dwProcessId);
    std::fflush(stdout);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

// Grandchild: lingers, holding whatever it inherited; the test ends it.
TEST(DISABLED_ChildHelper, Linger) {
    ::Sleep(90000);
}

// Child: says whether the handle value named in the environment is a handle of its own.
TEST(DISABLED_ChildHelper, ProbeHandle) {
    wchar_t value[32] = {};
    ASSERT_GT(::GetEnvironmentVariableW(kProbeVariable, value, 32), 0u);
    const auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(value, nullptr, 10)));
    DWORD flags = 0;
    std::printf("probe=%s\n", ::GetHandleInformation(handle, &flags) ? "held" : "absent");
}

TEST(RunChild, OutputErrorInputAndExitCodeComeBack) {
    ChildOptions options;
    options.input = "fed in";
    const ChildRun run = RunChild(SelfRunning(L"DISABLED_ChildHelper.Echo"), options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.out.find("input=fed in"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("to the error stream"), std::string::npos) << run.err;
}

TEST(RunChild, FileRoadCarriesTheSameOutput) {
    ChildOptions options;
    options.road = OutputRoad::File;
    options.input = "by file";
    const ChildRun run = RunChild(SelfRunning(L"DISABLED_ChildHelper.Echo"), options);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.out.find("input=by file"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("to the error stream"), std::string::npos) << run.err;
}

TEST(RunChild, ChildThatOutlivesItsTimeOutIsEnded) {
    ChildOptions options;
    options.timeoutMs = 1000;
    const ChildRun run = RunChild(SelfRunning(L"DISABLED_ChildHelper.Linger"), options);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
}

// The grandchild keeps the output pipe open for 90 s; the call comes back once the child has ended and
// its output is read, far sooner than that.
TEST(RunChild, GrandchildHoldingTheOutputDoesNotHoldTheCaller) {
    ChildOptions options;
    options.timeoutMs = 60000;
    const ULONGLONG start = ::GetTickCount64();
    const ChildRun run = RunChild(SelfRunning(L"DISABLED_ChildHelper.LeaveAGrandchildBehind"), options);
    const ULONGLONG took = ::GetTickCount64() - start;
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    const size_t at = run.out.find("grandchild=");
    ASSERT_NE(at, std::string::npos) << run.out;
    const DWORD grandchild = std::strtoul(run.out.c_str() + at + 11, nullptr, 10);
    UniqueHandle lingering(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, grandchild));
    ASSERT_TRUE(lingering) << "the grandchild still runs, holding the pipe";
    EXPECT_NE(::WaitForSingleObject(lingering.Get(), 0), WAIT_OBJECT_0);
    EXPECT_LT(took, 45000u);
    ::TerminateProcess(lingering.Get(), 0);
    ::WaitForSingleObject(lingering.Get(), 10000);
}

// An inheritable handle of the caller's that is not one of the child's standard handles stays with the
// caller.
TEST(RunChild, OnlyTheChildsStandardHandlesAreInherited) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    UniqueHandle first(::CreateEventW(&sa, TRUE, FALSE, nullptr));
    ASSERT_TRUE(first);
    // A handle value far above the few that a new process holds, so that the child cannot mistake one of
    // its own for it.
    std::vector<UniqueHandle> copies;
    for (int i = 0; i < 600; ++i) {
        HANDLE copy = nullptr;
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), first.Get(), ::GetCurrentProcess(), &copy, 0,
                                      TRUE, DUPLICATE_SAME_ACCESS));
        copies.emplace_back(copy);
    }
    const UniqueHandle& event = copies.back();
    const std::wstring value = std::to_wstring(reinterpret_cast<uintptr_t>(event.Get()));
    ASSERT_TRUE(::SetEnvironmentVariableW(kProbeVariable, value.c_str()));
    const ChildRun run = RunChild(SelfRunning(L"DISABLED_ChildHelper.ProbeHandle"));
    ::SetEnvironmentVariableW(kProbeVariable, nullptr);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    EXPECT_NE(run.out.find("probe=absent"), std::string::npos) << run.out;
}

TEST(ServerChild, AnnouncesItselfAndEndsWithItsInput) {
    ServerChild child;
    ASSERT_TRUE(child.Start(ServerHelper(L"serve"), L""));
    EXPECT_EQ(child.ReadyLine(), "ready to serve");
    EXPECT_NE(child.ProcessId(), 0u);
    EXPECT_EQ(child.Stop(), 3);
    // What came in the same read as the ready line is kept, before what came at the end.
    const std::string& later = child.LaterOutput();
    const size_t early = later.find("early line");
    ASSERT_NE(early, std::string::npos) << later;
    EXPECT_NE(later.find("stopped", early), std::string::npos) << later;
    EXPECT_EQ(child.Process(), nullptr);
}

TEST(ServerChild, ChildThatNeverAnnouncesItselfIsEndedWhenTheWaitRunsOut) {
    ServerChild child;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_FALSE(child.Start(ServerHelper(L"silent"), L"", 1000));
    EXPECT_LT(::GetTickCount64() - start, 30000u);
    EXPECT_EQ(child.Process(), nullptr);
    EXPECT_EQ(child.Stop(), -1);
}

TEST(ServerChild, ChildThatIgnoresTheEndOfItsInputIsEndedWhenTheWaitRunsOut) {
    ServerChild child;
    ASSERT_TRUE(child.Start(ServerHelper(L"announce-and-linger"), L""));
    EXPECT_EQ(child.ReadyLine(), "ready");
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(child.Stop(1000), -1);
    EXPECT_LT(::GetTickCount64() - start, 30000u);
}

// As for RunChild: an inheritable handle of ours that is not one of its standard handles stays with us.
TEST(ServerChild, OnlyItsStandardHandlesAreInherited) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    UniqueHandle first(::CreateEventW(&sa, TRUE, FALSE, nullptr));
    ASSERT_TRUE(first);
    std::vector<UniqueHandle> copies;
    for (int i = 0; i < 600; ++i) {
        HANDLE copy = nullptr;
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), first.Get(), ::GetCurrentProcess(), &copy, 0,
                                      TRUE, DUPLICATE_SAME_ACCESS));
        copies.emplace_back(copy);
    }
    const std::wstring value = std::to_wstring(reinterpret_cast<uintptr_t>(copies.back().Get()));
    ServerChild child;
    ASSERT_TRUE(child.Start(ServerHelper(L"probe " + value), L""));
    EXPECT_EQ(child.ReadyLine(), "probe=absent");
    EXPECT_EQ(child.Stop(), 0);
}

}  // namespace
}  // namespace dj::test
