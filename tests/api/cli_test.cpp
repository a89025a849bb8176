// The real Deskjotter.exe --api as a user's script runs it, against a server on the real per-user pipe that
// echoes each request back: what reaches the pipe, what is printed where, and the exit codes.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "api/api_cli_plan.h"
#include "api/api_pipe_name.h"
#include "api/api_server.h"
#include "platform/text_convert.h"
#include "support/child_process.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

// Atomic because the server may run the handler on a thread of its own while the test thread reads
// the count. The tests do not reset it; they compare a value taken before the run with one taken
// after it.
std::atomic<int> g_calls{0};

// Answers with the request exactly as the server parsed it; "fail" fails as a command would.
bool EchoHandler(const ApiEnvelope& request, CommandResult& result, void*) {
    // Counted before the "fail" branch, so a request answered with an error still counts as one
    // that reached the server.
    ++g_calls;
    if (request.cmd == "fail") {
        result.ok = false;
        result.code = "not_found";
        result.message = "note not found";
        // The failure travels in result while the return value stays true. The "--api fail --id x"
        // case expects this to come out as an error answer on standard output with exit code 2.
        return true;
    }
    // Writing the parsed request back as the answer's data lets the test see names and types after
    // parsing: "--q=abc" comes back as "query":"abc", and "--limit 5" as the number 5.
    result.data = WriteApiRequest(request);
    return true;
}

// The quotes keep a path with spaces in one piece. The arguments are appended as they are, so a
// caller must quote a value that has spaces itself.
std::wstring Line(const std::wstring& arguments) {
    return L"\"" + AppExePath() + L"\" " + arguments;
}

// Process ids and times differ from run to run.
std::string Plain(const std::string& text) {
    // Turns "pid":4120 into "pid":_ and does the same for elapsedMs. Text without these members,
    // such as the pipe name, passes through unchanged.
    return std::regex_replace(std::regex_replace(text, std::regex("\"pid\":[0-9]+"), "\"pid\":_"),
                              std::regex("\"elapsedMs\":[0-9]+"), "\"elapsedMs\":_");
}

// Builds the expected success line in the masked form, so it can be compared with output only
// after Plain. The data goes in as raw JSON, and an empty requestId leaves the member out
// altogether.
std::string Answer(const std::string& cmd, const std::string& data, const std::string& requestId = "") {
    std::string text = "{\"api\":\"Deskjotter.Api.v1\",";
    if (!requestId.empty()) text += "\"requestId\":\"" + requestId + "\",";
    return text + "\"cmd\":\"" + cmd + "\",\"ok\":true,\"pid\":_,\"elapsedMs\":_,\"data\":" + data + "}\r\n";
}

// The expected error that the client makes by itself, with "cli" as the command. The message is
// not escaped here, so it must not hold quotes or backslashes.
std::string Local(const std::string& code, const std::string& message) {
    return "{\"api\":\"Deskjotter.Api.v1\",\"cmd\":\"cli\",\"ok\":false,\"pid\":_,\"elapsedMs\":_,\"error\":{"
           "\"code\":\"" +
           code + "\",\"message\":\"" + message + "\"}}\r\n";
}

class ApiCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::wstring error;
        // A fatal failure here makes the test body not run, so no case is tried against a server
        // that did not start.
        ASSERT_TRUE(server_.Start(L"Deskjotter", &EchoHandler, nullptr, &error)) << WideToUtf8(error);
    }
    ApiServer server_;
};

TEST_F(ApiCommandLine, EveryFormOfTheCommandLineAcrossProcesses) {
    const std::string unknown = Local("bad_arguments", "unknown or incomplete API option");
    const std::string pipeName = WideToUtf8(PipeNameFor(L"Deskjotter")) + "\r\n";
    // out and err are compared after masking, and reachesServer says whether the handler must have
    // been called for this line.
    struct Case {
        const wchar_t* args;
        unsigned long exitCode;
        std::string out;
        std::string err;
        bool reachesServer;
    };
    // The pairs mark the limits of the syntax: a timeout of 499 is refused and 500 accepted;
    // "--top=OFF" is taken but "--top false" is not, as the value needs the equals sign. With
    // "--folder a --limit 3 --folder b" the last folder wins but keeps the first one's place,
    // giving folder b and then limit 3.
    const Case cases[] = {
        {L"--api", 0, Answer("status", R"({"cmd":"status"})"), "", true},
        {L"--api=", 0, Answer("status", R"({"cmd":"status"})"), "", true},
        {L"--api=list --limit 5", 0, Answer("list", R"({"cmd":"list","limit":5})"), "", true},
        {L"--api list --limit=abc", 2, "", unknown, false},
        {L"--api list --limit 5x", 2, "", unknown, false},
        {L"--api create --top=maybe", 2, "", Local("bad_arguments", "invalid boolean value"), false},
        {L"--api create --top=OFF", 0, Answer("create", R"({"cmd":"create","top":false})"), "", true},
        {L"--api create --top false", 2, "", unknown, false},
        {L"--api get --id", 2, "", unknown, false},
        {L"--api help", 0, kApiUsageText, "", false},
        {L"--pipe-name", 0, pipeName, "", false},
        {L"--api status --pipe-name", 0, Answer("status", R"({"cmd":"status"})"), "", true},
        {L"--api status --timeout 499", 2, "", Local("bad_arguments", "timeout must be an integer >= 500"),
         false},
        {L"--api status --timeout 500", 0, Answer("status", R"({"cmd":"status"})"), "", true},
        {L"--api status --timeout 8000ms", 2, "", Local("bad_arguments", "timeout must be an integer >= 500"),
         false},
        {L"--api list --q=abc", 0, Answer("list", R"({"cmd":"list","query":"abc"})"), "", true},
        {L"--api list --query abc", 0, Answer("list", R"({"cmd":"list","query":"abc"})"), "", true},
        {L"--api list --qx", 2, "", unknown, false},
        {L"--api list --folder a --limit 3 --folder b", 0,
         Answer("list", R"({"cmd":"list","folder":"b","limit":3})"), "", true},
        {L"--api create --body \"18:00 接孩子\" --request-id r9 --json", 0,
         Answer("create", R"({"requestId":"r9","cmd":"create","body":"18:00 接孩子"})", "r9"), "", true},
        {L"--api fail --id x", 2,
         "{\"api\":\"Deskjotter.Api.v1\",\"cmd\":\"fail\",\"ok\":false,\"pid\":_,\"elapsedMs\":_,"
         "\"error\":{\"code\":\"not_found\",\"message\":\"note not found\"}}\r\n",
         "", true},
    };
    for (const Case& c : cases) {
        // Both roads share one expected text, so the output must be the same whether it goes to a
        // pipe or a file.
        for (OutputRoad road : {OutputRoad::Pipe, OutputRoad::File}) {
            SCOPED_TRACE(WideToUtf8(c.args) + (road == OutputRoad::File ? " (file)" : " (pipe)"));
            const int callsBefore = g_calls.load();
            ChildOptions options;
            options.road = road;
            const ChildRun run = RunChild(Line(c.args), options);
            ASSERT_TRUE(run.started);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(Plain(run.out), c.out);
            EXPECT_EQ(Plain(run.err), c.err);
            // An exact difference also catches a request that is sent twice.
            EXPECT_EQ(g_calls.load() - callsBefore, c.reachesServer ? 1 : 0);
            // This looks at the raw output, since Plain has masked the pid. The server lives in
            // the test process, hence GetCurrentProcessId, and the comma after the number stops 12
            // from matching 123.
            if (road == OutputRoad::Pipe && c.reachesServer) {
                // The pid in the answer is the server's, not the client's.
                EXPECT_NE(run.out.find("\"pid\":" + std::to_string(::GetCurrentProcessId()) + ","),
                          std::string::npos);
            }
            if (c.out.empty() && c.err.empty()) ADD_FAILURE() << "a case must expect some output";
        }
    }
}

// The entry answers a help switch anywhere on the line with the manual, before the API client runs.
TEST_F(ApiCommandLine, HelpAfterTheCommandPrintsTheManualWithoutConnecting) {
    const int callsBefore = g_calls.load();
    const ChildRun run = RunChild(Line(L"--api list --help"));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out.rfind("Deskjotter \xC2\xB7", 0), 0u);
    // The fixture's server is listening, so an unchanged count means that nothing was sent, not
    // that nobody was there.
    EXPECT_EQ(g_calls.load(), callsBefore);
}

// A pipe of the user's name that another account created first: the command line sends nothing and says so.
TEST(ApiCommandLineNoServer, RefusesAPipeOfTheNameOwnedByAnotherAccount) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor names the local system as owner and grants everyone full access. The client
    // can therefore open the pipe, and what is left to stop it is the owner check.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE squatter = ::CreateNamedPipeW(PipeNameFor(L"Deskjotter").c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, &attributes);
    ::LocalFree(descriptor);
    // Giving an object a foreign owner needs a privilege that ordinary accounts lack, so the
    // creation can fail and the test is then skipped.
    if (squatter == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no pipe owned by another account can be created here";
    const ChildRun run = RunChild(Line(L"--api create --body secret --no-launch --timeout 500"));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Plain(run.err),
              Local("unavailable", "API pipe is not owned by the current user; request not sent"));
    // Nothing was written to it: the client connected, checked the owner and left.
    const BOOL connected = ::ConnectNamedPipe(squatter, nullptr);
    // Read at once, before another call can change it. A client that came before ConnectNamedPipe
    // gives ERROR_PIPE_CONNECTED, or ERROR_NO_DATA if it has already closed its end.
    const DWORD connectError = ::GetLastError();
    EXPECT_TRUE(connected || connectError == ERROR_PIPE_CONNECTED || connectError == ERROR_NO_DATA)
        << connectError;
    char byte = 0;
    DWORD got = 0;
    // A failed read and a read of zero bytes both pass; a single byte is enough to prove that
    // something was sent.
    EXPECT_FALSE(::ReadFile(squatter, &byte, 1, &got, nullptr) && got > 0) << "the request reached the pipe";
    ::CloseHandle(squatter);
}

// No server on the user's pipe and no launching: the client gives up after its time-out.
TEST(ApiCommandLineNoServer, NoLaunchEndsAfterTheTimeoutWithExitCode3) {
    const ULONGLONG before = ::GetTickCount64();
    const ChildRun run = RunChild(Line(L"--api status --no-launch --timeout 700"));
    ASSERT_TRUE(run.started);
    // The span includes starting and ending the child process, so just a lower bound is checked.
    EXPECT_GE(::GetTickCount64() - before, 700u);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Plain(run.err), Local("unavailable", "app is not running or API server is unavailable"));
    EXPECT_NE(run.err.find("\"pid\":"), std::string::npos);
}

}  // namespace
}  // namespace dj::test

namespace dj::test {
namespace {

// Without standard handles the client writes to the console of the process that started it.
TEST(ApiCommandLineConsole, WithoutHandlesTheOutputGoesToTheParentsConsole) {
    ::FreeConsole();
    // A process can have one console at most, so the old one is released before a new one is made.
    if (!::AllocConsole()) GTEST_SKIP() << "no console can be created here";
    // CONOUT$ opens the console's screen buffer even when the standard handles are redirected.
    // Read access is needed to fetch the characters later.
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    ChildOptions options;
    options.road = OutputRoad::None;
    // A timeout of 499 is refused by the client itself, so this test gets its output without a
    // server.
    const ChildRun run = RunChild(Line(L"--api status --timeout 499"), options);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 2u);
    wchar_t text[2000] = {};
    DWORD read = 0;
    // Cells are read row after row without line breaks, so a message that wraps at the console's
    // width is still found in one piece.
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(screen, text, 1999, COORD{0, 0}, &read));
    const std::string shown = WideToUtf8(std::wstring(text, read));
    EXPECT_NE(shown.find("\"code\":\"bad_arguments\",\"message\":\"timeout must be an integer >= 500\""),
              std::string::npos)
        << shown;
    ::CloseHandle(screen);
    ::FreeConsole();
}

}  // namespace
}  // namespace dj::test
