#pragma once
// The client side of the local API: one connection, one request, one response.
#include <string>

#include "api/api_envelope.h"

namespace dj {

inline constexpr int kDefaultApiTimeoutMs = 8000;
inline constexpr int kMinApiTimeoutMs = 500;

// Starts the program when no server answers; true when a process was created.
using ApiLauncher = bool (*)();

// Where and how long to look for the server.
struct ApiConnectOptions {
    std::wstring pipeName;                 // the full name, \\.\pipe\…
    int timeoutMs = kDefaultApiTimeoutMs;  // bounds the connection phase only
    bool mayLaunch = true;
    ApiLauncher launch = nullptr;  // null: LaunchApp
};

// Connects to PipeNameFor(applicationName), starting the program at most once when nobody answers, sends
// the request and reads the response. False with an error text ("pipe busy or timed out", "app is not
// running or API server is unavailable", "pipe connect failed (N)", "failed to send request", "failed to
// read response", or the refusal of a pipe owned by another account); false with no text for an empty
// response.
bool ConnectAndExchange(const wchar_t* applicationName, const ApiEnvelope& request, int timeoutMs,
                        bool mayLaunch, std::string& response, std::wstring& error);
bool ConnectAndExchange(const ApiConnectOptions& options, const ApiEnvelope& request, std::string& response,
                        std::wstring& error);

// Exchanges and prints: the response plus CR LF on standard output (exit code 0 when it holds "ok":true,
// else 2), or a local "unavailable" envelope on standard error (exit code 3).
int CallApi(const wchar_t* applicationName, const ApiEnvelope& request, bool noLaunch, int timeoutMs);
int CallApi(const ApiConnectOptions& options, const ApiEnvelope& request);

// Starts a new instance of this executable in window mode and does not wait for it.
bool LaunchApp();

// The message of a client that refused to talk to a pipe another account owns.
inline constexpr char kForeignPipeMessage[] = "API pipe is not owned by the current user; request not sent";

}  // namespace dj
