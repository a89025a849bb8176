/*
 * Finds the API server's pipe, sends one framed request and returns or prints the response.
 * CallApi wraps ConnectAndExchange and turns its outcome into output and an exit code.
 * ConnectAndExchange repeats OpenPipe until it gets a handle, the time runs out, or an error other
 * than a busy or absent pipe comes up. Exchange then uses that handle once: a failure after
 * connecting is reported, not retried.
 */
#include "api/api_client.h"

#include <windows.h>

#include <algorithm>

#include "api/api_frame.h"
#include "api/api_pipe_name.h"
#include "api/api_pipe_security.h"
#include "api/std_output.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

constexpr DWORD kBusyWaitSliceMs = 100;
constexpr DWORD kNoServerSleepMs = 50;

UniqueFile OpenPipe(const std::wstring& name) {
    // Identification only: a server may learn who we are but can never act as us.
    return UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
}

bool Exchange(HANDLE pipe, const ApiEnvelope& request, std::string& response, std::wstring& error) {
    // Another account could have created the name first; such a pipe gets nothing from us.
    if (ReadPipeOwner(pipe) != PipeOwner::CurrentUser) {
        error = Utf8ToWide(kForeignPipeMessage);
        return false;
    }
    const std::string text = WriteApiRequest(request);
    if (text.size() > kMaxFrameBody || !WriteFrame(pipe, text)) {
        error = L"failed to send request";
        return false;
    }
    if (!ReadFrame(pipe, response)) {
        // A read that broke off may have left part of the body here; callers get the whole
        // response or none.
        response.clear();
        error = L"failed to read response";
        return false;
    }
    // A frame of length zero is read successfully, so it fails here with error still empty.
    return !response.empty();
}

}  // namespace

bool ConnectAndExchange(const ApiConnectOptions& options, const ApiEnvelope& request, std::string& response,
                        std::wstring& error) {
    response.clear();
    error.clear();
    const DWORD start = ::GetTickCount();
    bool launched = false;
    for (;;) {
        UniqueFile pipe = OpenPipe(options.pipeName);
        if (pipe) return Exchange(pipe.Get(), request, response, error);

        // Read at once, before another system call can overwrite it.
        const DWORD code = ::GetLastError();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD elapsed = ::GetTickCount() - start;
        // Compared as 64-bit signed numbers, since a DWORD comparison would turn a negative
        // time-out into a huge one.
        const bool timeLeft = static_cast<long long>(elapsed) < options.timeoutMs;
        if (code == ERROR_PIPE_BUSY) {
            if (!timeLeft) {
                error = L"pipe busy or timed out";
                return false;
            }
            // At least 1 here, because timeLeft holds; a wait of 0 would mean the pipe's default
            // time-out to WaitNamedPipeW. With 8000 ms allowed and 7950 gone, the wait is 50 ms
            // instead of a full slice.
            const DWORD remaining = static_cast<DWORD>(options.timeoutMs) - elapsed;
            ::WaitNamedPipeW(options.pipeName.c_str(), std::min(remaining, kBusyWaitSliceMs));
            continue;
        }
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) {
            // The launcher's result is not used: the loop goes on polling until the time is up.
            // The launch comes before the time check, so even a time-out of 0 starts the program
            // once.
            if (options.mayLaunch && !launched) {
                (options.launch != nullptr ? options.launch : &LaunchApp)();
                launched = true;
            }
            if (!timeLeft) {
                error = L"app is not running or API server is unavailable";
                return false;
            }
            ::Sleep(kNoServerSleepMs);
            continue;
        }
        wchar_t text[64];
        ::swprintf(text, 64, L"pipe connect failed (%lu)", code);
        error = text;
        return false;
    }
}

bool ConnectAndExchange(const wchar_t* applicationName, const ApiEnvelope& request, int timeoutMs,
                        bool mayLaunch, std::string& response, std::wstring& error) {
    ApiConnectOptions options;
    options.pipeName = PipeNameFor(applicationName);
    options.timeoutMs = timeoutMs;
    options.mayLaunch = mayLaunch;
    return ConnectAndExchange(options, request, response, error);
}

int CallApi(const ApiConnectOptions& options, const ApiEnvelope& request) {
    std::string response;
    std::wstring error;
    if (ConnectAndExchange(options, request, response, error)) {
        WriteStd(StdStream::Output, response + "\r\n");
        // Matches the exact spelling WriteApiResponse produces, without blanks. A response lacking
        // it is still printed on standard output, but the exit code is 2.
        return response.find("\"ok\":true") != std::string::npos ? 0 : 2;
    }
    std::string message = WideToUtf8(error);
    if (message.empty()) message = "app is not running";
    WriteStd(StdStream::Error, WriteLocalApiEnvelope("unavailable", message));
    return 3;
}

int CallApi(const wchar_t* applicationName, const ApiEnvelope& request, bool noLaunch, int timeoutMs) {
    ApiConnectOptions options;
    options.pipeName = PipeNameFor(applicationName);
    options.timeoutMs = timeoutMs;
    options.mayLaunch = !noLaunch;
    return CallApi(options, request);
}

bool LaunchApp() {
    wchar_t path[520];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 520);
    // A length equal to the buffer size means that the path was cut off.
    if (length == 0 || length >= 520) return false;
    // Only the quoted path: the new instance starts in window mode.
    std::wstring commandLine = L"\"" + std::wstring(path, length) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, hence the mutable string. The new process
    // group keeps a Ctrl+C in the caller's console from reaching the new instance.
    if (!::CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                          nullptr, nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Says that the process exists, not that its pipe is ready; ConnectAndExchange has to keep
    // polling.
    return true;
}

}  // namespace dj
