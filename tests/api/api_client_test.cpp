// The client against servers of the tests' own: delivery, the connection-phase retries and time-out, the one
// launch, and the refusal of a pipe that another account owns.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "api/api_server.h"
#include "api/overlapped_pipe_io.h"
#include "pipe_test_client.h"
#include "platform/unique_handle.h"

namespace dj::test {
namespace {

// Runs ConnectAndExchange against one kind of far end per test and checks the returned flag, the
// response text, the error text and, where it matters, how often the client asked for a launch.
// The far end is a real ApiServer with EchoHandler, a bare pipe from CreateTestPipe that a thread
// of the test serves, or a name with no pipe behind it. The launch counter is shared by the whole
// file, so a test that checks it sets it to zero first. Threads work on locals of their test by
// reference and are joined before those locals are read.
std::atomic<int> g_launches{0};
// Reports success without starting anything. The client therefore believes a server is on its way
// and has to go on looking for the pipe until its time runs out.
bool CountingLauncher() {
    ++g_launches;
    return true;
}

// Sends the request back as the result's data, so a test can read from the response what the
// server understood.
bool EchoHandler(const ApiEnvelope& request, CommandResult& result, void*) {
    result.data = WriteApiRequest(request);
    return true;
}

ApiEnvelope Request(const char* cmd) {
    ApiEnvelope request;
    request.cmd = cmd;
    return request;
}

// The counting launcher is set even when mayLaunch is false, so a launch against the setting shows
// up as a count instead of going unnoticed.
ApiConnectOptions Options(const std::wstring& pipeName, int timeoutMs, bool mayLaunch) {
    ApiConnectOptions options;
    options.pipeName = pipeName;
    options.timeoutMs = timeoutMs;
    options.mayLaunch = mayLaunch;
    options.launch = &CountingLauncher;
    return options;
}

// A pipe instance created by the test itself, with the security it is given.
UniqueFile CreateTestPipe(const std::wstring& name, const wchar_t* sddl, DWORD instances = 1) {
    // Stays null when no SDDL is given; the pipe is then created without attributes and gets the
    // default security of the process.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl != nullptr && !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                                   &descriptor, nullptr)) {
        return UniqueFile();
    }
    // The conversion allocates the descriptor with LocalAlloc. The owner frees it on return, which
    // is after CreateNamedPipeW has used it.
    UniqueLocalMemory owner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The overlapped flag is needed because OverlappedPipe works on this handle. With one
    // instance, a second client finds the pipe busy while the first is connected.
    return UniqueFile(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, instances, 4096,
                                         4096, 0, sddl ? &attributes : nullptr));
}

TEST(ApiClient, ExchangesOneRequestWithTheServer) {
    ApiServerOptions serverOptions;
    serverOptions.pipeName = UniquePipeName(L"client");
    serverOptions.apiName = "Test.Api.v1";
    serverOptions.handler = &EchoHandler;
    ApiServer server;
    ASSERT_TRUE(server.Start(serverOptions, nullptr));

    ApiEnvelope request = Request("list");
    request.requestId = "r7";
    request.args.SetInt("limit", 5);
    // A value outside ASCII shows that the text survives the way to the server and back as UTF-8.
    request.args.SetString("folder", "工作");
    std::string response;
    std::wstring error;
    g_launches = 0;
    ASSERT_TRUE(ConnectAndExchange(Options(serverOptions.pipeName, 500, true), request, response, error));
    EXPECT_TRUE(error.empty());
    EXPECT_NE(response.find("\"requestId\":\"r7\",\"cmd\":\"list\",\"ok\":true"), std::string::npos)
        << response;
    // The echo sits inside data, so this compares what the server parsed: limit is still a number
    // without quotes, and the members keep the order in which they were set.
    EXPECT_NE(
        response.find("\"data\":{\"requestId\":\"r7\",\"cmd\":\"list\",\"limit\":5,\"folder\":\"工作\"}"),
        std::string::npos)
        << response;
    // Launching was allowed, but a server that answers leaves no reason for it.
    EXPECT_EQ(g_launches.load(), 0);
}

TEST(ApiClient, NoServerLaunchesOnceAndEndsAfterTheTimeout) {
    struct Case {
        bool mayLaunch;
        int launches;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.mayLaunch ? "may launch" : "no launch");
        g_launches = 0;
        // The old text must be gone afterwards: a failed exchange empties the response instead of
        // leaving it as it was.
        std::string response = "stale";
        std::wstring error;
        const ULONGLONG before = ::GetTickCount64();
        EXPECT_FALSE(ConnectAndExchange(Options(UniquePipeName(L"absent"), 600, c.mayLaunch),
                                        Request("status"), response, error));
        // Both cases have to use up the whole 600 ms. The launcher's success is no reason to stop
        // early, and neither is being forbidden to launch.
        EXPECT_GE(::GetTickCount64() - before, 600u);
        EXPECT_EQ(error, L"app is not running or API server is unavailable");
        EXPECT_TRUE(response.empty());
        EXPECT_EQ(g_launches.load(), c.launches);
    }
}

TEST(ApiClient, ABusyPipeEndsInTheBusyMessage) {
    const std::wstring name = UniquePipeName(L"busy");
    UniqueFile only = CreateTestPipe(name, nullptr, 1);
    ASSERT_TRUE(only);
    // Holds the one instance until the test ends, so the client's attempts meet a busy pipe for
    // its full 500 ms.
    RawPipeClient occupant;
    ASSERT_TRUE(occupant.Connect(name));
    std::string response;
    std::wstring error;
    g_launches = 0;
    EXPECT_FALSE(ConnectAndExchange(Options(name, 500, true), Request("status"), response, error));
    EXPECT_EQ(error, L"pipe busy or timed out");
    // A busy pipe means that a server exists, so the client must not launch another although
    // mayLaunch is true.
    EXPECT_EQ(g_launches.load(), 0);
}

// Busy clients wait their turn: many at once against one server are all answered.
TEST(ApiClient, ClientsThatFindThePipeBusyRetryUntilServed) {
    ApiServerOptions serverOptions;
    serverOptions.pipeName = UniquePipeName(L"crowd");
    serverOptions.handler = &EchoHandler;
    ApiServer server;
    ASSERT_TRUE(server.Start(serverOptions, nullptr));
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                std::string response;
                std::wstring error;
                // The 8 seconds cover waiting for a turn as well as the exchange. A client that
                // gave up at the first busy answer would make the total fall short of 8 * 20 =
                // 160.
                if (ConnectAndExchange(Options(serverOptions.pipeName, 8000, false), Request("x"), response,
                                       error))
                    ++ok;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok.load(), 160);
}

// A server that goes away, or answers with an empty frame.
TEST(ApiClient, ReportsAMissingOrEmptyAnswer) {
    struct Case {
        const char* what;
        bool sendEmptyFrame;
        const wchar_t* error;
    };
    // The empty frame fails with an empty error text, so a caller has to go by the returned flag
    // and not by whether there is a message.
    for (const Case c : {Case{"closed", false, L"failed to read response"}, Case{"empty", true, L""}}) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniquePipeName(L"mute");
        // Names the current user as owner so that the client's owner check passes and the request
        // is sent. The default owner would not do everywhere: for an elevated process it can be
        // the Administrators group.
        const std::wstring sddl =
            L"O:" + CurrentUserSidString() + L"D:P(A;;GA;;;" + CurrentUserSidString() + L")";
        UniqueFile pipe = CreateTestPipe(name, sddl.c_str());
        ASSERT_TRUE(pipe);
        std::thread server([&] {
            OverlappedPipe io(pipe.Get(), nullptr);
            if (io.WaitForClient() != PipeWait::Done) return;
            unsigned char header[4];
            if (io.ReadExact(header, 4, DeadlineAfter(5000)) != PipeWait::Done) return;
            // Uses the two low bytes of the length, which is enough for a request below 65536
            // bytes. {"cmd":"status"} has 16 bytes, so the header starts with 16, 0.
            std::string body(header[0] | (header[1] << 8), '\0');
            // Takes the whole request before going on, so that what the client then reports
            // concerns the answer and not its own write.
            io.ReadExact(body.data(), static_cast<DWORD>(body.size()), DeadlineAfter(5000));
            if (c.sendEmptyFrame) {
                io.WriteAll("\0\0\0\0", 4, DeadlineAfter(5000));
                // DisconnectNamedPipe throws away bytes the client has not read yet. Waiting for
                // the client to close first makes sure the empty frame arrives.
                io.WaitForPeerClose(DeadlineAfter(5000));
            }
            ::DisconnectNamedPipe(pipe.Get());
        });
        std::string response;
        // The empty-frame case expects an empty text, so this also shows that the client clears an
        // old error.
        std::wstring error = L"stale";
        EXPECT_FALSE(ConnectAndExchange(Options(name, 2000, false), Request("status"), response, error));
        server.join();
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(response.empty());
    }
}

// A pipe of the right name that some other account created: the client must not hand it the request.
TEST(ApiClient, RefusesAPipeOwnedByAnotherAccount) {
    const std::wstring name = UniquePipeName(L"squat");
    // Owned by SYSTEM, open to everyone.
    UniqueFile squatter = CreateTestPipe(name, L"O:SYD:(A;;GA;;;WD)");
    // Giving an object an owner other than oneself takes a privilege that an ordinary account
    // lacks, so creation may fail and the test has nothing to check.
    if (!squatter) GTEST_SKIP() << "this system does not let a test create a pipe owned by another account";
    std::atomic<bool> gotBytes{false};
    std::thread listener([&] {
        OverlappedPipe io(squatter.Get(), nullptr);
        if (io.WaitForClient() != PipeWait::Done) return;
        char byte = 0;
        // A client that connects, looks at the owner and closes makes this read end without a
        // byte, which leaves the flag false.
        gotBytes = io.ReadExact(&byte, 1, DeadlineAfter(5000)) == PipeWait::Done;
    });
    std::string response;
    std::wstring error;
    g_launches = 0;
    EXPECT_FALSE(ConnectAndExchange(Options(name, 2000, true), Request("status"), response, error));
    listener.join();
    EXPECT_EQ(error, L"API pipe is not owned by the current user; request not sent");
    EXPECT_FALSE(gotBytes.load()) << "the request reached the foreign pipe";
    // A foreign pipe ends the attempt; it does not count as a missing server that a launch could
    // replace.
    EXPECT_EQ(g_launches.load(), 0);
}

// The impersonation level a server gets from a client that opened the pipe with the given flags.
SECURITY_IMPERSONATION_LEVEL LevelGrantedFor(DWORD flags) {
    const std::wstring name = UniquePipeName(L"level");
    UniqueFile pipe = CreateTestPipe(name, nullptr);
    std::thread client([&] {
        UniqueFile handle(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        flags, nullptr));
        DWORD written = 0;
        ::WriteFile(handle.Get(), "x", 1, &written, nullptr);
        ::Sleep(200);
    });
    SECURITY_IMPERSONATION_LEVEL level = SecurityDelegation;
    OverlappedPipe io(pipe.Get(), nullptr);
    char byte = 0;
    if (io.WaitForClient() == PipeWait::Done &&
        io.ReadExact(&byte, 1, DeadlineAfter(5000)) == PipeWait::Done &&
        ::ImpersonateNamedPipeClient(pipe.Get())) {
        HANDLE token = nullptr;
        if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
            DWORD size = 0;
            ::GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof(level), &size);
            ::CloseHandle(token);
        }
        ::RevertToSelf();
    }
    client.join();
    return level;
}

// The server can learn who the client is, but cannot act as the client: identification only.
TEST(ApiClient, LetsTheServerIdentifyButNotImpersonate) {
    if (LevelGrantedFor(SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS) != SecurityAnonymous)
        GTEST_SKIP() << "this system grants the same impersonation level whatever the client asks for";
    const std::wstring name = UniquePipeName(L"sqos");
    const std::wstring sid = CurrentUserSidString();
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    UniqueFile pipe = CreateTestPipe(name, sddl.c_str());
    ASSERT_TRUE(pipe);
    // Starts at the highest level, which is not the expected one, so the final comparison cannot
    // pass on a value that was not filled in.
    SECURITY_IMPERSONATION_LEVEL level = SecurityDelegation;
    bool impersonated = false, levelRead = false;
    std::thread server([&] {
        OverlappedPipe io(pipe.Get(), nullptr);
        if (io.WaitForClient() != PipeWait::Done) return;
        unsigned char header[4];
        if (io.ReadExact(header, 4, DeadlineAfter(5000)) != PipeWait::Done) return;
        // Impersonation needs a first read from the client: done.
        impersonated = ::ImpersonateNamedPipeClient(pipe.Get()) != 0;
        if (impersonated) {
            HANDLE token = nullptr;
            // TRUE has the access check made as the process itself. The thread is impersonating at
            // this point, and a token at identification level does not pass access checks.
            if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
                DWORD size = 0;
                levelRead =
                    ::GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof(level), &size);
                ::CloseHandle(token);
            }
            ::RevertToSelf();
        }
        ::DisconnectNamedPipe(pipe.Get());
    });
    std::string response;
    std::wstring error;
    // The server disconnects without answering, so failure is expected here; what counts is what
    // it learned about the client.
    EXPECT_FALSE(ConnectAndExchange(Options(name, 2000, false), Request("status"), response, error));
    server.join();
    // Both steps must have worked, or level still holds its starting value and says nothing about
    // the client.
    ASSERT_TRUE(impersonated);
    ASSERT_TRUE(levelRead);
    EXPECT_EQ(level, SecurityIdentification);
}

// Any error but "busy" and "no such pipe" ends the attempt at once: here the name is a folder, which
// cannot be opened as a file (access denied).
TEST(ApiClient, OtherConnectionErrorsEndAtOnceWithTheirCode) {
    std::string response;
    std::wstring error;
    g_launches = 0;
    const ULONGLONG before = ::GetTickCount64();
    EXPECT_FALSE(ConnectAndExchange(Options(L"C:\\windows", 5000, true), Request("status"), response, error));
    // The limit is the client's own time-out, so finishing sooner shows that it did not keep
    // retrying.
    EXPECT_LT(::GetTickCount64() - before, 5000u);
    // The number in the message is the Windows error code; 5 is ERROR_ACCESS_DENIED.
    EXPECT_EQ(error, L"pipe connect failed (5)");
    EXPECT_EQ(g_launches.load(), 0);
}

}  // namespace
}  // namespace dj::test
