/*
 * Starts a child process with an explicit list of the handles it may inherit, and reads pipes
 * without blocking. LaunchChild collects the usable standard handles and keeps them in an
 * InheritList while CreateProcessW runs. ChildPipe makes the pipes for it, and the caller closes
 * its copies of the child's ends after the launch, since ReadAvailable sees the end of a pipe only
 * when no writer is left.
 */
#include "support/child_launch.h"

#include <algorithm>
#include <vector>

namespace dj::test {

namespace {

// The attribute list keeps a pointer to the handle array instead of a copy, so handles_ and
// storage_ must stay in place until the process is created. That is also why copying is ruled out.
class InheritList {
  public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        // The first call only reports how many bytes the list needs; its failure is expected.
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
        // Set only after both steps succeeded, so the destructor deletes only a list that was
        // initialised.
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

bool IsHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

bool ChildPipe::Create(bool childReads, DWORD size) {
    // Both ends start out inheritable, then the flag is cleared on the end that stays here: w when
    // the child reads, r when it writes.
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &sa, size)) return false;
    read.Reset(r);
    write.Reset(w);
    ::SetHandleInformation(childReads ? w : r, HANDLE_FLAG_INHERIT, 0);
    return true;
}

bool ReadAvailable(HANDLE read, std::string* sink) {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char buffer[8192];
        DWORD got = 0;
        // Asking for no more than the peek reported keeps ReadFile from waiting. With 20000 bytes
        // in the pipe the rounds read 8192, 8192 and 3616.
        const DWORD want = available < sizeof(buffer) ? available : static_cast<DWORD>(sizeof(buffer));
        if (!::ReadFile(read, buffer, want, &got, nullptr)) return false;
        sink->append(buffer, got);
    }
}

bool LaunchChild(const std::wstring& commandLine, const std::wstring& workingFolder,
                 const ChildHandles& handles, LaunchedChild& child) {
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    // Always explicit standard handles, so that none of ours leaks through where the child gets none.
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = handles.input;
    si.StartupInfo.hStdOutput = handles.output;
    si.StartupInfo.hStdError = handles.error;
    std::vector<HANDLE> inherited;
    for (HANDLE handle : {handles.input, handles.output, handles.error}) {
        // Output and error may be the same handle; it is listed once, because CreateProcessW
        // rejects a list with duplicates.
        if (IsHandle(handle) && std::find(inherited.begin(), inherited.end(), handle) == inherited.end())
            inherited.push_back(handle);
    }
    InheritList inheritList(inherited);
    si.lpAttributeList = inheritList.Get();
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring line = commandLine;
    PROCESS_INFORMATION pi{};
    const DWORD flags = CREATE_NO_WINDOW | (si.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, !inherited.empty(), flags, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &si.StartupInfo, &pi)) {
        return false;
    }
    ::CloseHandle(pi.hThread);
    child.process.Reset(pi.hProcess);
    child.processId = pi.dwProcessId;
    return true;
}

}  // namespace dj::test
