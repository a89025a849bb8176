// The pipe server driven by raw clients: the answers it writes itself, the handler contract, bad and stalled
// clients, stopping, and the pipe's security.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "api/api_pipe_name.h"
#include "api/api_server.h"
#include "pipe_test_client.h"
#include "platform/unique_handle.h"

namespace dj::test {
namespace {

// What the test handler does with a request, chosen by its cmd.
struct HandlerState {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    UniqueHandle entered{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle left{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // a "block" or "stuck" call returned
    std::atomic<DWORD> stuckReadError{0};
    std::mutex lock;
    std::set<DWORD> threads;  // the serving threads that called the handler
};

bool TestHandler(const ApiEnvelope& request, CommandResult& result, void* context) {
    auto& state = *static_cast<HandlerState*>(context);
    ++state.calls;
    const int now = ++state.inside;
    for (int seen = state.mostInside.load();
         now > seen && !state.mostInside.compare_exchange_weak(seen, now);) {
    }
    bool answered = true;
    const std::string& cmd = request.cmd;
    if (cmd == "echo") {
        result.data = WriteApiRequest(request);
    } else if (cmd == "empty") {
        // ok with no data: the response shows {}
    } else if (cmd == "refuse") {
        result.ok = false;
        result.code = "not_found";
        result.message = "note not found";
    } else if (cmd == "late") {
        result.ok = false;
        result.code = "ui_timeout";
        result.message = "GUI thread did not answer the API request";
        answered = false;
    } else if (cmd == "broken") {
        answered = false;
    } else if (cmd == "slow") {
        ::Sleep(60);
    } else if (cmd == "thread") {
        std::lock_guard<std::mutex> hold(state.lock);
        state.threads.insert(::GetCurrentThreadId());
    } else if (cmd == "meet") {
        // Waits, 10 s at most, until a second call is inside the handler too.
        for (int i = 0; i < 500 && state.mostInside.load() < 2; ++i) ::Sleep(20);
    } else if (cmd == "block") {
        ::SetEvent(state.entered.Get());
        ::WaitForSingleObject(state.release.Get(), 20000);
    } else if (cmd == "stuck") {
        // A synchronous read that nothing will ever satisfy: only a cancel ends it.
        HANDLE reader = nullptr, writer = nullptr;
        if (::CreatePipe(&reader, &writer, nullptr, 0)) {
            const UniqueHandle ownReader(reader), ownWriter(writer);
            ::SetEvent(state.entered.Get());
            char byte = 0;
            DWORD got = 0;
            if (!::ReadFile(reader, &byte, 1, &got, nullptr)) state.stuckReadError = ::GetLastError();
        }
    }
    --state.inside;
    if (cmd == "block" || cmd == "stuck") ::SetEvent(state.left.Get());
    return answered;
}

class PipeServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        options_.pipeName = UniquePipeName(L"server");
        options_.apiName = "Test.Api.v1";
        options_.handler = &TestHandler;
        options_.context = &state_;
    }
    void StartServer() {
        std::wstring error;
        ASSERT_TRUE(server_.Start(options_, &error)) << std::string(error.begin(), error.end());
    }
    std::string Ask(const std::string& json) {
        std::string response;
        EXPECT_TRUE(ExchangeJson(options_.pipeName, json, response)) << json;
        return response;
    }

    HandlerState state_;
    ApiServerOptions options_;
    ApiServer server_;
};

std::string Pid() {
    return std::to_string(::GetCurrentProcessId());
}

// The elapsed time varies; everything else of a response is fixed.
std::string WithoutElapsed(const std::string& response) {
    return std::regex_replace(response, std::regex("\"elapsedMs\":[0-9]+"), "\"elapsedMs\":_");
}

TEST_F(PipeServerTest, PingIsAnsweredByTheServerItselfInAnyLetterCase) {
    StartServer();
    EXPECT_EQ(WithoutElapsed(Ask(R"({"requestId":"r1","cmd":"PING"})")),
              "{\"api\":\"Test.Api.v1\",\"requestId\":\"r1\",\"cmd\":\"PING\",\"ok\":true,\"pid\":" + Pid() +
                  ",\"elapsedMs\":_,\"data\":{\"pong\":true}}");
    EXPECT_EQ(WithoutElapsed(Ask(R"({"cmd":"ping"})")),
              "{\"api\":\"Test.Api.v1\",\"cmd\":\"ping\",\"ok\":true,\"pid\":" + Pid() +
                  ",\"elapsedMs\":_,\"data\":{\"pong\":true}}");
    EXPECT_EQ(state_.calls.load(), 0);
}

// Started the way the engine starts it: by application name, on the per-user pipe of that name.
TEST_F(PipeServerTest, StartedByApplicationNameServesItsPerUserPipe) {
    std::wstring error;
    ASSERT_TRUE(server_.Start(L"DeskjotterPingTest", &TestHandler, &state_, &error));
    EXPECT_TRUE(error.empty());
    const std::wstring name = PipeNameFor(L"DeskjotterPingTest");
    EXPECT_EQ(name, L"\\\\.\\pipe\\DeskjotterPingTest.Api.v1." + CurrentUserSidString());
    std::string response;
    ASSERT_TRUE(ExchangeJson(name, R"({"cmd":"ping"})", response));
    EXPECT_EQ(WithoutElapsed(response),
              "{\"api\":\"DeskjotterPingTest.Api.v1\",\"cmd\":\"ping\",\"ok\":true,"
              "\"pid\":" +
                  Pid() + ",\"elapsedMs\":_,\"data\":{\"pong\":true}}");
    // A second start of a running server changes nothing.
    EXPECT_TRUE(server_.Start(L"Other", &TestHandler, &state_, &error));
    ASSERT_TRUE(ExchangeJson(name, R"({"cmd":"ping"})", response));
}

TEST_F(PipeServerTest, StartRefusesMissingNameOrHandler) {
    std::wstring error;
    EXPECT_FALSE(server_.Start(L"", &TestHandler, nullptr, &error));
    EXPECT_EQ(error, L"invalid API server arguments");
    error.clear();
    EXPECT_FALSE(server_.Start(nullptr, &TestHandler, nullptr, &error));
    EXPECT_EQ(error, L"invalid API server arguments");
    error.clear();
    EXPECT_FALSE(server_.Start(L"Deskjotter", nullptr, nullptr, &error));
    EXPECT_EQ(error, L"invalid API server arguments");
    EXPECT_FALSE(server_.Running());
    EXPECT_EQ(server_.Stop(), ApiServerStopped::NotRunning);
}

TEST_F(PipeServerTest, HandlerResultsFollowTheContract) {
    StartServer();
    struct Case {
        const char* request;
        const char* tail;  // the response after "elapsedMs":_
    };
    const Case cases[] = {
        {R"({"cmd":"echo","limit":5,"top":true,"q":"a\"b"})",
         R"(,"data":{"cmd":"echo","limit":5,"top":true,"q":"a\"b"}})"},
        {R"({"cmd":"empty"})", R"(,"data":{}})"},
        {R"({"cmd":"refuse"})", R"(,"error":{"code":"not_found","message":"note not found"}})"},
        // A failure the handler set is passed on unchanged even when it reports no answer.
        {R"({"cmd":"late"})",
         R"(,"error":{"code":"ui_timeout","message":"GUI thread did not answer the API request"}})"},
        {R"({"cmd":"broken"})",
         R"(,"error":{"code":"unavailable","message":"API handler is not available"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string response = WithoutElapsed(Ask(c.request));
        const size_t at = response.find("\"elapsedMs\":_");
        ASSERT_NE(at, std::string::npos) << response;
        EXPECT_EQ(response.substr(at + 13), c.tail);
        EXPECT_NE(response.find(std::string("\"ok\":") +
                                (std::string(c.tail).find("error") == std::string::npos ? "true" : "false")),
                  std::string::npos);
    }
    EXPECT_EQ(state_.calls.load(), 5);
}

TEST_F(PipeServerTest, ElapsedTimeCoversTheHandler) {
    StartServer();
    const std::string response = Ask(R"({"cmd":"slow"})");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(response, match, std::regex("\"elapsedMs\":([0-9]+)")));
    EXPECT_GE(std::stoul(match[1].str()), 50u);
}

// After each bad client the next good one is served.
TEST_F(PipeServerTest, BadClientsAreDroppedAndTheNextIsServed) {
    options_.requestTimeoutMs = 500;  // the half frames wait this long; the production bound has its own test
    StartServer();
    struct Case {
        const char* what;
        std::string bytes;
        const char* answer;  // expected tail of the response, or null for none
    };
    const Case cases[] = {
        {"closes without sending", "", nullptr},
        {"announces 4194305 bytes", LengthOnly(4194305), nullptr},
        {"half a length", std::string("\x05\x00", 2), nullptr},
        {"half a body", LengthOnly(100) + "{\"cmd\":", nullptr},
        {"garbage body", Frame("\x01\x02garbage"),
         R"(,"error":{"code":"bad_request","message":"request must be a JSON object"}})"},
        {"empty body", Frame(""),
         R"(,"error":{"code":"bad_request","message":"request must be a JSON object"}})"},
        {"no cmd", Frame(R"({"requestId":"a","cmd":""})"),
         R"(,"error":{"code":"bad_request","message":"missing cmd"}})"},
        {"broken JSON", Frame(R"({"cmd" "x"})"),
         R"(,"error":{"code":"bad_request","message":"expected colon"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            RawPipeClient bad;
            ASSERT_TRUE(bad.Connect(options_.pipeName));
            if (!c.bytes.empty()) {
                ASSERT_TRUE(bad.Send(c.bytes));
            }
            if (c.answer == nullptr) {
                // Half frames: the server waits for the rest only as long as its bound; the others end at
                // once.
                if (!c.bytes.empty()) {
                    EXPECT_TRUE(bad.SeesClose());
                }
            } else {
                std::string response;
                ASSERT_TRUE(bad.ReceiveFrame(response));
                const std::string plain = WithoutElapsed(response);
                EXPECT_EQ(plain, "{\"api\":\"Test.Api.v1\",\"cmd\":\"\",\"ok\":false,\"pid\":" + Pid() +
                                     ",\"elapsedMs\":_" + c.answer);
            }
        }
        std::string pong;
        ASSERT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"ping"})", pong));
        EXPECT_NE(pong.find("\"pong\":true"), std::string::npos);
    }
    EXPECT_EQ(state_.calls.load(), 0);
}

TEST_F(PipeServerTest, AnOversizedAnnouncementIsRefusedBeforeAnyBodyIsRead) {
    StartServer();
    RawPipeClient bad;
    ASSERT_TRUE(bad.Connect(options_.pipeName));
    ASSERT_TRUE(bad.Send(LengthOnly(4194305)));
    EXPECT_TRUE(bad.SeesClose());
    // The server closed at once: writing the body now finds no reader.
    const std::string body(1000, 'x');
    DWORD written = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const BOOL wrote = ::WriteFile(bad.Handle(), body.data(), 1000, nullptr, &overlapped);
    if (!wrote && ::GetLastError() == ERROR_IO_PENDING) {
        ::CancelIoEx(bad.Handle(), &overlapped);
        ::GetOverlappedResult(bad.Handle(), &overlapped, &written, TRUE);
        ADD_FAILURE() << "the server still reads";
    } else {
        EXPECT_FALSE(wrote);
    }
    ::CloseHandle(overlapped.hEvent);
}

// A client that connects and sends only part of its request is dropped after its bound, and a second client,
// arriving meanwhile, is answered without waiting for it.
TEST_F(PipeServerTest, AStalledClientIsDroppedAfterTheRequestBoundAndHoldsUpNoOne) {
    StartServer();  // the production bound
    RawPipeClient stalled;
    ASSERT_TRUE(stalled.Connect(options_.pipeName));
    const ULONGLONG stalledSince = ::GetTickCount64();
    ASSERT_TRUE(stalled.Send(LengthOnly(40) + "{\"cmd\""));
    RawPipeClient waiting;
    ASSERT_TRUE(waiting.Connect(options_.pipeName));
    ASSERT_TRUE(waiting.Send(Frame(R"({"cmd":"ping"})")));
    std::string response;
    ASSERT_TRUE(waiting.ReceiveFrame(response, 20000));
    EXPECT_NE(response.find("\"pong\":true"), std::string::npos);
    // Answered while the stalled client still held its connection.
    EXPECT_FALSE(stalled.SeesClose(0));
    EXPECT_TRUE(stalled.SeesClose(20000));
    EXPECT_GE(::GetTickCount64() - stalledSince + 200, static_cast<ULONGLONG>(kApiRequestTimeoutMs));
}

// A client that reads until the end of the connection, as a short script does, gets its whole answer and
// then the end at once: the server does not wait for it to close first. Also with an answer larger than the
// pipe's buffer, which the server can only finish writing while the client reads.
TEST_F(PipeServerTest, AClientThatReadsToTheEndGetsTheAnswerAndTheEndAtOnce) {
    options_.responseTimeoutMs = 60000;  // far beyond the waits below: only an ended connection passes
    StartServer();
    for (const size_t size : {size_t{0}, size_t{200000}}) {
        SCOPED_TRACE(size);
        const std::string text(size, 'q');
        RawPipeClient client;
        ASSERT_TRUE(client.Connect(options_.pipeName));
        ASSERT_TRUE(client.Send(Frame(R"({"cmd":"echo","q":")" + text + R"("})")));
        std::string all;
        ASSERT_TRUE(client.ReadToEnd(all, 20000));
        ASSERT_GE(all.size(), 4u);
        const std::string body = all.substr(4);
        EXPECT_EQ(all.substr(0, 4), LengthOnly(static_cast<uint32_t>(body.size())));
        EXPECT_NE(body.find(R"("data":{"cmd":"echo","q":")" + text + R"("}})"), std::string::npos);
    }
}

// Clients that stall in every way at once (silent, half a request, an answer they never read) do not hold
// up a stream of ordinary requests beside them; stopping the server ends them at once.
TEST_F(PipeServerTest, StalledClientsDoNotHoldUpAStreamOfRequests) {
    options_.requestTimeoutMs = 60000;
    options_.responseTimeoutMs = 60000;
    StartServer();
    RawPipeClient silent, half, unread;
    ASSERT_TRUE(silent.Connect(options_.pipeName));
    ASSERT_TRUE(half.Connect(options_.pipeName));
    ASSERT_TRUE(half.Send(LengthOnly(40) + "{\"cmd\""));
    ASSERT_TRUE(unread.Connect(options_.pipeName));
    ASSERT_TRUE(unread.Send(Frame(R"({"cmd":"echo","q":")" + std::string(300000, 'u') + R"("})")));
    ::Sleep(100);
    ULONGLONG slowest = 0;
    for (int i = 0; i < 40; ++i) {
        const ULONGLONG before = ::GetTickCount64();
        std::string response;
        ASSERT_TRUE(
            ExchangeJson(options_.pipeName, i % 2 ? R"({"cmd":"ping"})" : R"({"cmd":"empty"})", response));
        EXPECT_NE(response.find("\"ok\":true"), std::string::npos);
        slowest = std::max(slowest, ::GetTickCount64() - before);
    }
    // Far below the stalled clients' 60 s bounds, and below any stall at all.
    EXPECT_LT(slowest, 10000u);
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    EXPECT_TRUE(silent.SeesClose(5000));
    EXPECT_TRUE(half.SeesClose(5000));
}

// Many more stalled clients than a script or two: scripts that hang, or keep reconnecting, in numbers. Each
// holds its connection for its whole bound, yet every ordinary request beside them is answered at once.
TEST_F(PipeServerTest, ScoresOfStalledClientsHoldUpNoOrdinaryRequest) {
    options_.requestTimeoutMs = 60000;
    options_.responseTimeoutMs = 60000;
    StartServer();
    constexpr int kStalled = 96;
    std::vector<RawPipeClient> stalled(kStalled);
    for (int i = 0; i < kStalled; ++i) {
        RawPipeClient& client = stalled[static_cast<size_t>(i)];
        ASSERT_TRUE(client.Connect(options_.pipeName)) << i;
        switch (i % 3) {
            case 0:  // connected, silent
                break;
            case 1:  // half a request
                ASSERT_TRUE(client.Send(LengthOnly(40) + "{\"cmd\""));
                break;
            default:  // an answer larger than the pipe's buffer, never read
                ASSERT_TRUE(
                    client.Send(Frame(R"({"cmd":"echo","q":")" + std::string(100000, 'u') + R"("})")));
                break;
        }
    }
    for (int i = 0; i < 20; ++i) {
        RawPipeClient client;
        ASSERT_TRUE(client.Connect(options_.pipeName)) << i;
        ASSERT_TRUE(client.Send(Frame(i % 2 ? R"({"cmd":"ping"})" : R"({"cmd":"empty"})")));
        std::string response;
        // Far below the stalled clients' 60 s bounds: answered beside them, not after one of them.
        ASSERT_TRUE(client.ReceiveFrame(response, 20000)) << i;
        EXPECT_NE(response.find("\"ok\":true"), std::string::npos);
    }
    for (int i = 0; i < kStalled; i += 3) EXPECT_FALSE(stalled[static_cast<size_t>(i)].SeesClose(0)) << i;
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    for (int i = 0; i < kStalled; i += 3) EXPECT_TRUE(stalled[static_cast<size_t>(i)].SeesClose(5000)) << i;
}

// A client that sends its request but never reads the answer nor closes is dropped after the response bound.
TEST_F(PipeServerTest, AClientThatNeverCollectsItsAnswerIsDropped) {
    options_.responseTimeoutMs = 500;
    StartServer();
    RawPipeClient idle;
    ASSERT_TRUE(idle.Connect(options_.pipeName));
    ASSERT_TRUE(idle.Send(Frame(R"({"cmd":"ping"})")));
    std::string response;
    ASSERT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"ping"})", response));
    EXPECT_NE(response.find("\"pong\":true"), std::string::npos);
    // Its answer was written before the drop and can still be read... or was discarded with the drop;
    // either way the connection is gone.
    std::string late;
    if (idle.ReceiveFrame(late, 2000)) {
        EXPECT_NE(late.find("\"pong\":true"), std::string::npos);
    }
    EXPECT_TRUE(idle.SeesClose(2000));
}

TEST_F(PipeServerTest, StopEndsTheWaitAtOnceAndTwiceIsHarmless) {
    StartServer();
    ::Sleep(50);  // let the thread reach its wait for a client
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    EXPECT_FALSE(server_.Running());
    EXPECT_EQ(server_.Stop(), ApiServerStopped::NotRunning);
    // The name is gone with the server.
    RawPipeClient late;
    EXPECT_FALSE(late.Connect(options_.pipeName, 200));
    // And it can be started again.
    StartServer();
    std::string response;
    EXPECT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"ping"})", response));
}

TEST_F(PipeServerTest, StopEndsAStalledConnection) {
    options_.requestTimeoutMs = 60000;
    StartServer();
    RawPipeClient stalled;
    ASSERT_TRUE(stalled.Connect(options_.pipeName));
    ASSERT_TRUE(stalled.Send("\x01"));
    ::Sleep(100);
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    EXPECT_TRUE(stalled.SeesClose(2000));
}

// A handler blocked in synchronous I/O of its own is released by Stop, which cancels that I/O: its thread
// ends within the stop bound, closing its connection, and a server started again on the name serves.
TEST_F(PipeServerTest, StopCancelsAHandlersBlockedIoAndTheServerServesAgain) {
    StartServer();
    RawPipeClient client;
    ASSERT_TRUE(client.Connect(options_.pipeName));
    ASSERT_TRUE(client.Send(Frame(R"({"cmd":"stuck"})")));
    ASSERT_EQ(::WaitForSingleObject(state_.entered.Get(), 10000), WAIT_OBJECT_0);
    ::Sleep(50);  // let the handler reach its read
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    EXPECT_EQ(::WaitForSingleObject(state_.left.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(state_.stuckReadError.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    std::string rest;
    EXPECT_TRUE(client.ReadToEnd(rest, 5000));
    StartServer();
    EXPECT_NE(Ask(R"({"cmd":"ping"})").find("\"pong\":true"), std::string::npos);
}

// A handler that overruns the stop bound is not cut off: Stop returns, and the thread ends by itself once
// the handler does, closing its connection; a server started again meanwhile serves.
TEST_F(PipeServerTest, AHandlerPastTheStopBoundIsLeftToEndByItself) {
    options_.stopWaitMs = 200;
    StartServer();
    RawPipeClient client;
    ASSERT_TRUE(client.Connect(options_.pipeName));
    ASSERT_TRUE(client.Send(Frame(R"({"cmd":"block"})")));
    ASSERT_EQ(::WaitForSingleObject(state_.entered.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(server_.Stop(), ApiServerStopped::LeftToEnd);
    EXPECT_FALSE(server_.Running());
    options_.pipeName =
        UniquePipeName(L"again");  // the blocked connection still holds an instance of the old
    StartServer();
    EXPECT_NE(Ask(R"({"cmd":"ping"})").find("\"pong\":true"), std::string::npos);
    ::SetEvent(state_.release.Get());
    EXPECT_EQ(::WaitForSingleObject(state_.left.Get(), 10000), WAIT_OBJECT_0);
    std::string rest;
    EXPECT_TRUE(client.ReadToEnd(rest, 10000));
    EXPECT_NE(Ask(R"({"cmd":"ping"})").find("\"pong\":true"), std::string::npos);
}

// While one request is being answered, the next instance already exists: the name is never free.
TEST_F(PipeServerTest, TheNextInstanceExistsWhileARequestIsServed) {
    StartServer();
    std::string blockedResponse;
    std::thread first([&] { ExchangeJson(options_.pipeName, R"({"cmd":"block"})", blockedResponse); });
    ASSERT_EQ(::WaitForSingleObject(state_.entered.Get(), 10000), WAIT_OBJECT_0);
    RawPipeClient second;
    EXPECT_TRUE(second.Connect(options_.pipeName, 0)) << "no free instance while serving";
    ASSERT_TRUE(second.Send(Frame(R"({"cmd":"ping"})")));
    ::SetEvent(state_.release.Get());
    first.join();
    EXPECT_NE(blockedResponse.find("\"ok\":true"), std::string::npos);
    std::string pong;
    ASSERT_TRUE(second.ReceiveFrame(pong));
    EXPECT_NE(pong.find("\"pong\":true"), std::string::npos);
}

// Connections are served side by side, but the handler is called for one request at a time.
TEST_F(PipeServerTest, ParallelClientsAreAllAnsweredOneAtATime) {
    StartServer();
    constexpr int kThreads = 6, kEach = 25;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                std::string response;
                if (ExchangeJson(options_.pipeName, R"({"requestId":")" + id + R"(","cmd":"echo"})",
                                 response) &&
                    response.find("\"requestId\":\"" + id + "\"") != std::string::npos) {
                    ++answered;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(answered.load(), kThreads * kEach);
    EXPECT_EQ(state_.calls.load(), kThreads * kEach);
    EXPECT_EQ(state_.mostInside.load(), 1);
}

// A handler that keeps its own order is called for several connections at once.
TEST_F(PipeServerTest, AHandlerThatAllowsItIsCalledForSeveralClientsAtOnce) {
    options_.concurrentHandler = true;
    StartServer();
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            std::string response;
            if (ExchangeJson(options_.pipeName, R"({"cmd":"meet"})", response) &&
                response.find("\"ok\":true") != std::string::npos) {
                ++answered;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(answered.load(), 2);
    EXPECT_EQ(state_.mostInside.load(), 2);
}

// A serving thread that has answered waits for the next connection: one client after another is served by
// the same few threads instead of a new thread each (a thread costs more than an answer under Wine).
TEST_F(PipeServerTest, ServingThreadsServeOneConnectionAfterAnother) {
    StartServer();
    constexpr int kRequests = 40;
    for (int i = 0; i < kRequests; ++i) {
        std::string response;
        ASSERT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"thread"})", response));
        EXPECT_NE(response.find("\"ok\":true"), std::string::npos);
    }
    std::lock_guard<std::mutex> hold(state_.lock);
    // A client can connect again before the thread that answered it is back waiting, so a second or third
    // thread may start; never one per request.
    EXPECT_LE(state_.threads.size(), 5u);
    EXPECT_LE(server_.ServingThreads(), 5u);
}

// Serving threads without work end after the idle bound; the next client starts one again.
TEST_F(PipeServerTest, IdleServingThreadsEndAndComeBackWhenNeeded) {
    options_.idleThreadMs = 200;
    StartServer();
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            std::string response;
            EXPECT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"slow"})", response));
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_GE(server_.ServingThreads(), 1u);
    const ULONGLONG until = ::GetTickCount64() + 20000;
    while (server_.ServingThreads() > 0 && ::GetTickCount64() < until) ::Sleep(20);
    EXPECT_EQ(server_.ServingThreads(), 0u);
    std::string response;
    ASSERT_TRUE(ExchangeJson(options_.pipeName, R"({"cmd":"empty"})", response));
    EXPECT_NE(response.find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
}

// At most kApiMaxConnections connections are served at once; one more waits, connected, until one of them
// ends, and is then answered.
TEST_F(PipeServerTest, OneConnectionMoreThanTheBoundWaitsForAFreeThread) {
    options_.requestTimeoutMs = 60000;
    StartServer();
    std::vector<RawPipeClient> silent(kApiMaxConnections);
    for (RawPipeClient& client : silent) ASSERT_TRUE(client.Connect(options_.pipeName));
    const ULONGLONG until = ::GetTickCount64() + 20000;
    while (server_.ServingThreads() < kApiMaxConnections && ::GetTickCount64() < until) ::Sleep(20);
    ASSERT_EQ(server_.ServingThreads(), kApiMaxConnections);
    RawPipeClient extra;
    ASSERT_TRUE(extra.Connect(options_.pipeName));
    ASSERT_TRUE(extra.Send(Frame(R"({"cmd":"empty"})")));
    std::string response;
    EXPECT_FALSE(extra.ReceiveFrame(response, 500)) << "served beyond the bound";
    silent.front().Close();
    ASSERT_TRUE(extra.ReceiveFrame(response, 20000));
    EXPECT_NE(response.find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(server_.ServingThreads(), kApiMaxConnections);
    EXPECT_EQ(server_.Stop(), ApiServerStopped::Ended);
    for (size_t i = 1; i < silent.size(); ++i) EXPECT_TRUE(silent[i].SeesClose(5000));
}

// The pipe as another process sees it: owned by the user, who is the only account allowed.
TEST_F(PipeServerTest, ThePipeIsOwnedByTheUserAndOpenToNoOneElse) {
    StartServer();
    RawPipeClient client;
    ASSERT_TRUE(client.Connect(options_.pipeName));
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(client.Handle(), SE_KERNEL_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    UniqueLocalMemory free(descriptor);
    std::vector<BYTE> user = CurrentUserSid();
    ASSERT_FALSE(user.empty());
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(::EqualSid(owner, user.data()));
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(::EqualSid(&allowed->SidStart, user.data()));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
}

TEST(PipeName, HasTheUserSuffixOnlyWhenTheSidIsKnown) {
    EXPECT_EQ(PipeNameForUser(L"Deskjotter", L"S-1-5-21-1-2-3-1001"),
              L"\\\\.\\pipe\\Deskjotter.Api.v1.S-1-5-21-1-2-3-1001");
    EXPECT_EQ(PipeNameForUser(L"Deskjotter", L""), L"\\\\.\\pipe\\Deskjotter.Api.v1");
    EXPECT_EQ(PipeNameForUser(nullptr, L""), L"\\\\.\\pipe\\Benchkit.Api.v1");
    EXPECT_EQ(PipeNameForUser(L"", L"S-1"), L"\\\\.\\pipe\\Benchkit.Api.v1.S-1");
    const std::wstring sid = CurrentUserSidString();
    ASSERT_EQ(sid.rfind(L"S-1-", 0), 0u);
    EXPECT_EQ(PipeNameFor(L"Deskjotter"), L"\\\\.\\pipe\\Deskjotter.Api.v1." + sid);
}

}  // namespace
}  // namespace dj::test
