#include "support/child_process.h"

#include <windows.h>

#include <vector>

#include "platform/unique_handle.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj::test {

namespace {

// After the child ended, what is left in its pipes is read; a descendant that holds a copy of a pipe
// (Wine's desktop process, started by the child's first window, inherits its standard handles) may keep
// it open for the rest of the run, so the end of the stream is awaited only this long.
constexpr DWORD kDrainAfterExitMs = 3000;
constexpr DWORD kPollMs = 10;

SECURITY_ATTRIBUTES Inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

struct PipePair {
    UniqueHandle read, write;
    bool Create(bool inheritRead, DWORD size = 0) {
        SECURITY_ATTRIBUTES sa = Inheritable();
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, size)) return false;
        read.Reset(r);
        write.Reset(w);
        ::SetHandleInformation(inheritRead ? w : r, HANDLE_FLAG_INHERIT, 0);
        return true;
    }
};

// Reads what a pipe holds without ever blocking: false once the pipe has ended (every writer closed it).
bool ReadAvailable(HANDLE read, std::string* sink) {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char buffer[8192];
        DWORD got = 0;
        const DWORD want = available < sizeof(buffer) ? available : static_cast<DWORD>(sizeof(buffer));
        if (!::ReadFile(read, buffer, want, &got, nullptr)) return false;
        sink->append(buffer, got);
    }
}

// Only the handles meant for the child are inherited, so that nothing else of ours (another case's pipes
// in a parallel run) reaches it or the processes it starts.
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (handles_.empty() || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list);
            return;
        }
        list_ = list;
    }
    ~InheritList() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

ChildRun RunChild(const std::wstring& commandLine, const ChildOptions& options) {
    ChildRun run;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    PipePair in, out, err;
    TempFolder files(L"child");
    UniqueFile outFile, errFile;
    std::vector<HANDLE> inherited;
    if (options.road == OutputRoad::None) {
        // Explicitly no standard handles, so that nothing leaks through from our own.
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = INVALID_HANDLE_VALUE;
    } else {
        // Room for all the input at once: the write below never waits for the child to read.
        if (!in.Create(true, static_cast<DWORD>(options.input.size() + 4096))) return run;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = in.read.Get();
        if (options.road == OutputRoad::Pipe) {
            if (!out.Create(false) || !err.Create(false)) return run;
            si.StartupInfo.hStdOutput = out.write.Get();
            si.StartupInfo.hStdError = err.write.Get();
        } else {
            SECURITY_ATTRIBUTES sa = Inheritable();
            outFile.Reset(::CreateFileW(files.Child(L"out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            errFile.Reset(::CreateFileW(files.Child(L"err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            si.StartupInfo.hStdOutput = outFile.Get();
            si.StartupInfo.hStdError = errFile.Get();
        }
        inherited = {si.StartupInfo.hStdInput, si.StartupInfo.hStdOutput, si.StartupInfo.hStdError};
    }
    InheritList inheritList(inherited);
    si.lpAttributeList = inheritList.Get();
    std::wstring line = commandLine;
    PROCESS_INFORMATION pi{};
    const DWORD flags = CREATE_NO_WINDOW | (si.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, options.road != OutputRoad::None, flags,
                          nullptr, options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                          &si.StartupInfo, &pi)) {
        return run;
    }
    run.started = true;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // Our copies of the child's ends must go, or the pipes never end.
    in.read.Reset();
    out.write.Reset();
    err.write.Reset();
    outFile.Reset();
    errFile.Reset();

    if (in.write) {
        DWORD written = 0;
        if (!options.input.empty())
            ::WriteFile(in.write.Get(), options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                        nullptr);
        in.write.Reset();
    }

    // One loop reads both pipes while the child runs (a full pipe would stall it) and bounds every wait.
    const bool piped = options.road == OutputRoad::Pipe;
    bool outOpen = piped, errOpen = piped;
    const ULONGLONG start = ::GetTickCount64();
    ULONGLONG exitedAt = 0;
    for (;;) {
        if (outOpen) outOpen = ReadAvailable(out.read.Get(), &run.out);
        if (errOpen) errOpen = ReadAvailable(err.read.Get(), &run.err);
        const ULONGLONG now = ::GetTickCount64();
        if (!exitedAt) {
            if (::WaitForSingleObject(process.Get(), (outOpen || errOpen) ? kPollMs : 0) == WAIT_OBJECT_0) {
                exitedAt = ::GetTickCount64();
            } else if (now - start >= options.timeoutMs) {
                run.timedOut = true;
                ::TerminateProcess(process.Get(), 1);
                ::WaitForSingleObject(process.Get(), 5000);
                exitedAt = ::GetTickCount64();
            } else if (!outOpen && !errOpen) {
                ::WaitForSingleObject(process.Get(), static_cast<DWORD>(options.timeoutMs - (now - start)));
                continue;
            }
            continue;
        }
        if ((!outOpen && !errOpen) || now - exitedAt >= kDrainAfterExitMs) break;
        ::Sleep(kPollMs);
    }
    ::GetExitCodeProcess(process.Get(), &run.exitCode);
    if (options.road == OutputRoad::File) {
        run.out = ReadFileBytes(files.Child(L"out.txt"));
        run.err = ReadFileBytes(files.Child(L"err.txt"));
    }
    return run;
}

}  // namespace dj::test
