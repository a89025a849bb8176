// On Windows the browser (Edge or Chrome) takes the DevTools pipe as two inherited anonymous pipe handles
// named on its command line (--remote-debugging-io-pipes=<read>,<write>). Only those two handles are
// inherited (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), and the browser runs in a job object that ends it, with
// every process it starts, when the job's last handle closes: when we end it, or when our process ends.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/unique_handle.h"
#include "webview/browser/browser_pipe.h"
#include "webview/logic/browser_command.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {

class HandlePipe : public BrowserPipe {
  public:
    HandlePipe(UniqueFile toBrowser, UniqueFile fromBrowser, UniqueHandle job, UniqueHandle process)
        : toBrowser_(std::move(toBrowser)),
          fromBrowser_(std::move(fromBrowser)),
          job_(std::move(job)),
          process_(std::move(process)) {}
    ~HandlePipe() override { EndBrowser(); }

    size_t Read(char* buffer, size_t capacity) override {
        DWORD read = 0;
        if (!::ReadFile(fromBrowser_.Get(), buffer, static_cast<DWORD>(capacity), &read, nullptr)) return 0;
        return read;
    }
    bool Write(const char* data, size_t size) override {
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
            if (!::WriteFile(toBrowser_.Get(), data, chunk, &written, nullptr) || written == 0) return false;
            data += written;
            size -= written;
        }
        return true;
    }
    void EndBrowser() override {
        if (job_) ::TerminateJobObject(job_.Get(), 0);
    }

  private:
    UniqueFile toBrowser_, fromBrowser_;
    UniqueHandle job_, process_;
};

}  // namespace

LaunchResult LaunchWithInheritedHandles(const BrowserLocation& browser, const std::wstring& userDataFolder,
                                        const std::vector<std::string>& extraArguments) {
    LaunchResult result;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE browserReads = nullptr, weWrite = nullptr, weRead = nullptr, browserWrites = nullptr;
    if (!::CreatePipe(&browserReads, &weWrite, &inheritable, 0)) {
        result.error = "no pipe";
        return result;
    }
    UniqueHandle childRead(browserReads);
    UniqueFile toBrowser(weWrite);
    if (!::CreatePipe(&weRead, &browserWrites, &inheritable, 0)) {
        result.error = "no pipe";
        return result;
    }
    UniqueFile fromBrowser(weRead);
    UniqueHandle childWrite(browserWrites);
    ::SetHandleInformation(toBrowser.Get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(fromBrowser.Get(), HANDLE_FLAG_INHERIT, 0);

    std::vector<std::string> arguments =
        BrowserArguments(WideToUtf8KeepingSurrogates(userDataFolder), extraArguments);
    arguments.insert(
        arguments.begin() + 2,
        "--remote-debugging-io-pipes=" + std::to_string(reinterpret_cast<std::uintptr_t>(childRead.Get())) +
            "," + std::to_string(reinterpret_cast<std::uintptr_t>(childWrite.Get())));
    arguments.insert(arguments.begin(), WideToUtf8KeepingSurrogates(browser.windowsPath));
    std::wstring commandLine = Utf8ToWideKeepingSurrogates(JoinWindowsCommandLine(arguments));

    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<unsigned char> attributeMemory(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) {
        result.error = "no attribute list";
        return result;
    }
    HANDLE inherited[2] = {childRead.Get(), childWrite.Get()};
    ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                nullptr, nullptr);

    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job ||
        !::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ::DeleteProcThreadAttributeList(attributes);
        result.error = "no job object";
        return result;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const BOOL started =
        ::CreateProcessW(browser.windowsPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                         &startup.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) {
        result.error = "the browser could not be started (error " + std::to_string(::GetLastError()) + ")";
        return result;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle thread(process.hThread);
    if (!::AssignProcessToJobObject(job.Get(), processHandle.Get())) {
        ::TerminateProcess(processHandle.Get(), 1);
        result.error = "the browser could not join its job";
        return result;
    }
    ::ResumeThread(thread.Get());
    // The browser holds its own copies now; ours must go, or the pipes would never report its end.
    childRead.Reset();
    childWrite.Reset();
    result.pipe = std::make_unique<HandlePipe>(std::move(toBrowser), std::move(fromBrowser), std::move(job),
                                               std::move(processHandle));
    return result;
}

}  // namespace dj::webview
