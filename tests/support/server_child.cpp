#include "support/server_child.h"

#include "support/child_launch.h"

namespace dj::test {

namespace {

// Our own standard error as an inheritable copy, so that the child's diagnostics reach the test's log; an
// invalid handle when we have none.
UniqueHandle InheritableStandardError() {
    const HANDLE own = ::GetStdHandle(STD_ERROR_HANDLE);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return {};
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return {};
    }
    return UniqueHandle(copy);
}

}  // namespace

bool ServerChild::Start(const std::wstring& commandLine, const std::wstring& workingFolder, DWORD waitMs) {
    Stop();
    readyLine_.clear();
    later_.clear();
    ChildPipe in, out;
    if (!in.Create(true) || !out.Create(false)) return false;
    const UniqueHandle error = InheritableStandardError();
    ChildHandles handles;
    handles.input = in.read.Get();
    handles.output = out.write.Get();
    if (error) handles.error = error.Get();
    LaunchedChild child;
    if (!LaunchChild(commandLine, workingFolder, handles, child)) return false;
    process_ = std::move(child.process);
    processId_ = child.processId;
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    in.read.Reset();
    out.write.Reset();

    // The ready line; what follows it in the same read belongs to the later output.
    std::string seen;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        const bool open = ReadAvailable(output_.Get(), &seen);
        const size_t end = seen.find('\n');
        if (end != std::string::npos) {
            readyLine_ = seen.substr(0, end);
            if (!readyLine_.empty() && readyLine_.back() == '\r') readyLine_.pop_back();
            later_ = seen.substr(end + 1);
            return true;
        }
        if (!open || ::GetTickCount64() - start >= waitMs) break;
        ::WaitForSingleObject(process_.Get(), kChildPollMs);
    }
    // Ended or silent: nothing to serve.
    later_ = seen;
    ::TerminateProcess(process_.Get(), 1);
    ::WaitForSingleObject(process_.Get(), 5000);
    process_.Reset();
    input_.Reset();
    output_.Reset();
    return false;
}

long ServerChild::Stop(DWORD waitMs) {
    if (!process_) return -1;
    input_.Reset();
    // Its output is read while it ends (a full pipe would stall it), then drained for a bounded while.
    long code = -1;
    bool open = true;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (open) open = ReadAvailable(output_.Get(), &later_);
        if (::WaitForSingleObject(process_.Get(), kChildPollMs) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            ::GetExitCodeProcess(process_.Get(), &exitCode);
            code = static_cast<long>(exitCode);
            break;
        }
        if (::GetTickCount64() - start >= waitMs) {
            ::TerminateProcess(process_.Get(), 1);
            ::WaitForSingleObject(process_.Get(), 5000);
            break;
        }
    }
    const ULONGLONG exitedAt = ::GetTickCount64();
    while (open && ::GetTickCount64() - exitedAt < kChildDrainAfterExitMs) {
        open = ReadAvailable(output_.Get(), &later_);
        if (open) ::Sleep(kChildPollMs);
    }
    process_.Reset();
    output_.Reset();
    return code;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

}  // namespace dj::test
