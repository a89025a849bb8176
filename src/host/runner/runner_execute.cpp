#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "host/runner/runner_task.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

struct WholeAnswer {
    std::wstring text;
    bool lost = false;  // the answer did not fit into memory
};

void TakeWholeAnswer(void* context, const wchar_t* text, size_t length) {
    auto* answer = static_cast<WholeAnswer*>(context);
    // Called from inside the hook: an allocation failure must not travel back through it.
    try {
        if (text != nullptr) answer->text.assign(text, length);
    } catch (const std::bad_alloc&) {
        answer->text.clear();
        answer->lost = true;
    }
}

RunOutcome RunWholeHook(const RunTask& task) {
    WholeAnswer answer;
    RunOutcome outcome;
    outcome.code = task.wholeHook(task.args.c_str(), &TakeWholeAnswer, &answer);
    if (answer.lost) outcome.code = kRunCodeFailed;
    outcome.out = std::move(answer.text);
    return outcome;
}

RunOutcome RunBufferHook(const RunTask& task) {
    // Each call gets its buffer anew: query runs may be in the hook at the same time.
    std::wstring buffer(kRunHookBufferUnits, L'\0');
    RunOutcome outcome;
    outcome.code = task.hook(task.args.c_str(), buffer.data(), kRunHookBufferUnits);
    buffer.resize(std::wstring(buffer.c_str()).size());
    buffer.shrink_to_fit();
    outcome.out = std::move(buffer);
    return outcome;
}

// Every byte counts, NULs included: what the child printed reaches the page as it was.
std::wstring DecodeChildOutput(const std::string& bytes) {
    return Utf8ToWide(bytes, Nuls::Kept);
}

// Reads what the child prints until the pipe ends or the child has ended and everything it wrote has been
// read. A process the child started (or, under Wine, the desktop process) may hold an inherited copy of
// the write end for much longer: waiting for the pipe's end alone could then wait forever.
std::string ReadUntilEnded(HANDLE pipe, HANDLE process) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // every writer is gone
        if (available > 0) {
            DWORD got = 0;
            if (!::ReadFile(pipe, chunk, std::min<DWORD>(available, sizeof(chunk)), &got, nullptr) ||
                got == 0)
                break;
            bytes.append(chunk, got);
            continue;
        }
        // Nothing waiting: once the child has ended (and after one more look), nothing more can come from it.
        if (::WaitForSingleObject(process, 10) == WAIT_OBJECT_0) {
            if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
        }
    }
    return bytes;
}

RunOutcome RunChildProcess(RunTask& task) {
    RunOutcome outcome;
    const std::wstring path = task.directory + L"\\" + task.cliName;
    std::wstring commandLine = L"\"" + path + L"\" " + task.args;

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!::CreatePipe(&readRaw, &writeRaw, &inherit, 0)) {
        outcome.out = kRunPipeFailedText;
        return outcome;
    }
    UniqueHandle readEnd(readRaw);
    UniqueHandle writeEnd(writeRaw);
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    // Only the output pipe is handed down. Without the list the child, and whatever it starts (under Wine
    // the desktop process), would also inherit every other inheritable handle of ours, such as our own
    // standard output, and keep it open long after the run has ended.
    HANDLE inherited = writeEnd.Get();
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listStorage(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    bool listReady = listSize != 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &listSize);
    if (listReady && !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                                  sizeof(inherited), nullptr, nullptr)) {
        ::DeleteProcThreadAttributeList(list);
        listReady = false;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = listReady ? sizeof(startup) : sizeof(startup.StartupInfo);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullptr;
    startup.StartupInfo.hStdOutput = inherited;
    startup.StartupInfo.hStdError = inherited;
    startup.lpAttributeList = listReady ? list : nullptr;
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_NO_WINDOW | (listReady ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                          task.directory.c_str(), &startup.StartupInfo, &info);
    if (listReady) ::DeleteProcThreadAttributeList(list);
    // Our copy of the write end must go, or the read below never sees the end of the output.
    writeEnd.Reset();
    if (!started) {
        outcome.out = std::wstring(kRunStartFailedPrefix) + task.cliName;
        return outcome;
    }
    UniqueHandle thread(info.hThread);
    {
        std::lock_guard<std::mutex> guard(task.lock);
        task.process = info.hProcess;
        if (task.cancelled.load()) ::TerminateProcess(info.hProcess, 1);
    }

    const std::string bytes = ReadUntilEnded(readEnd.Get(), info.hProcess);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD exitCode = 0;
    const int code = ::GetExitCodeProcess(info.hProcess, &exitCode) ? static_cast<int>(exitCode) : -1;
    outcome.code = task.cancelled.load() ? kRunCodeCancelled : code;
    {
        std::lock_guard<std::mutex> guard(task.lock);
        if (task.process == info.hProcess) task.process = nullptr;
        ::CloseHandle(info.hProcess);
    }
    outcome.out = DecodeChildOutput(bytes);
    return outcome;
}

}  // namespace

unsigned RunTimeoutFromMessage(long long timeoutMs) {
    return timeoutMs >= 1 && timeoutMs <= kRunMaxTimeoutMs ? static_cast<unsigned>(timeoutMs) : 0;
}

RunOutcome ExecuteRunTask(RunTask& task) {
    // Runs on a runner thread: nothing may leave it as an exception.
    try {
        if (task.wholeHook != nullptr) return RunWholeHook(task);
        if (task.hook != nullptr) return RunBufferHook(task);
        return RunChildProcess(task);
    } catch (const std::bad_alloc&) {
        return RunOutcome{};
    }
}

}  // namespace dj
