// Under Wine the browser is a Linux program. A Wine process can start it through /bin/sh, but the child's
// standard handles are not the Windows handles we would pass, so the DevTools pipe runs over FIFOs that the
// shell creates and maps to the browser's descriptors 3 and 4. Wine opens a FIFO without blocking: an open
// for writing fails until the shell waits on the other end, and a read returns 0 bytes while no writer has
// the FIFO open, so the first bytes are polled for; after them, 0 bytes means the browser's end closed.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "platform/unique_handle.h"
#include "webview/browser/browser_pipe.h"
#include "webview/browser/wine_host.h"
#include "webview/logic/browser_command.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {

constexpr wchar_t kPipeFolderName[] = L"DevToolsPipe";
constexpr int kWriteStallMs = 5000;

UniqueFile OpenWhenReady(const std::wstring& path, DWORD access, ULONGLONG deadline) {
    for (;;) {
        UniqueFile file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (file || ::GetTickCount64() >= deadline) return file;
        ::Sleep(2);
    }
}

class FifoPipe : public BrowserPipe {
  public:
    FifoPipe(UniqueFile in, UniqueFile out, UniqueFile life, ULONGLONG startDeadline)
        : in_(std::move(in)), out_(std::move(out)), life_(std::move(life)), startDeadline_(startDeadline) {}
    ~FifoPipe() override { EndBrowser(); }

    size_t Read(char* buffer, size_t capacity) override {
        for (;;) {
            DWORD read = 0;
            const BOOL ok = ::ReadFile(out_.Get(), buffer, static_cast<DWORD>(capacity), &read, nullptr);
            if (ok && read > 0) {
                joined_ = true;
                return read;
            }
            if (joined_ || !ok || ::GetTickCount64() >= startDeadline_) return 0;
            ::Sleep(2);  // the shell has not opened its end yet
        }
    }

    bool Write(const char* data, size_t size) override {
        int idle = 0;
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 16));
            if (!::WriteFile(in_.Get(), data, chunk, &written, nullptr)) return false;
            if (written == 0) {
                // The FIFO is full until the browser reads; a browser that stops reading is given up on.
                if (++idle > kWriteStallMs) return false;
                ::Sleep(1);
                continue;
            }
            idle = 0;
            data += written;
            size -= written;
        }
        return true;
    }

    void EndBrowser() override {
        // Closing our end of "life" lets the shell end the browser's process group.
        std::lock_guard<std::mutex> lock(lifeMutex_);
        life_.Reset();
    }

  private:
    UniqueFile in_, out_;
    UniqueFile life_;
    std::mutex lifeMutex_;
    ULONGLONG startDeadline_;
    bool joined_ = false;
};

}  // namespace

LaunchResult LaunchWithFifos(const BrowserLocation& browser, const std::wstring& userDataFolder,
                             const std::vector<std::string>& extraArguments, unsigned timeoutMs) {
    LaunchResult result;
    const auto unixUserData = UnixPathOf(userDataFolder);
    if (!unixUserData) {
        result.error = "the user data folder has no Unix path";
        return result;
    }
    std::wstring folder = userDataFolder;
    if (folder.back() != L'\\') folder += L'\\';
    folder += kPipeFolderName;
    const auto unixFolder = UnixPathOf(folder);
    if (!unixFolder) {
        result.error = "the pipe folder has no Unix path";
        return result;
    }

    std::vector<std::string> line = {
        "/bin/sh",       "-c", std::string(FifoLaunchScript()), "deskjotter-browser", *unixFolder,
        browser.unixPath};
    for (std::string& argument : BrowserArguments(*unixUserData, extraArguments))
        line.push_back(std::move(argument));
    std::wstring commandLine = Utf8ToWideKeepingSurrogates(JoinWindowsCommandLine(line));

    // A stale folder from an earlier run must not be mistaken for this start's FIFOs.
    const std::wstring out = folder + L"\\out", in = folder + L"\\in", life = folder + L"\\life";
    ::DeleteFileW(out.c_str());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        result.error = "the shell could not be started (error " + std::to_string(::GetLastError()) + ")";
        return result;
    }
    // A Unix child has no Windows process handle to keep; close whatever came back.
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);

    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    // "life" is made last, so once it exists all three do; "out" is opened first because opening it for
    // reading never waits, and the shell's open of "out" for writing then finds a reader.
    UniqueFile outFile = OpenWhenReady(out, GENERIC_READ, deadline);
    if (!outFile) {
        result.error = "the browser's shell did not make its FIFOs";
        return result;
    }
    UniqueFile inFile = OpenWhenReady(in, GENERIC_WRITE, deadline);
    UniqueFile lifeFile = inFile ? OpenWhenReady(life, GENERIC_WRITE, deadline) : UniqueFile();
    if (!inFile || !lifeFile) {
        result.error = "the browser's shell did not open its FIFOs";
        return result;  // whatever we opened closes; the shell, seeing no writer on "life", ends itself
    }
    result.pipe =
        std::make_unique<FifoPipe>(std::move(inFile), std::move(outFile), std::move(lifeFile), deadline);
    return result;
}

LaunchResult LaunchBrowser(const BrowserLocation& browser, const std::wstring& userDataFolder,
                           const std::vector<std::string>& extraArguments, unsigned timeoutMs) {
    if (browser.underWine) return LaunchWithFifos(browser, userDataFolder, extraArguments, timeoutMs);
    return LaunchWithInheritedHandles(browser, userDataFolder, extraArguments);
}

}  // namespace dj::webview
