#pragma once
// The two byte streams to the browser's DevTools pipe, plus the browser's lifetime. Under Wine they are
// FIFOs that a shell joins to a Linux browser; on Windows, inherited anonymous pipes and a job object.
#include <memory>
#include <string>
#include <vector>

#include "webview/browser/browser_discovery.h"

namespace dj::webview {

class BrowserPipe {
  public:
    virtual ~BrowserPipe() = default;  // ends the browser if it still runs
    // The next bytes from the browser, blocking; 0 once the browser's end is closed (it ended).
    virtual size_t Read(char* buffer, size_t capacity) = 0;
    // All bytes or false (the browser's end is closed).
    virtual bool Write(const char* data, size_t size) = 0;
    // Makes the browser end (any thread, more than once): a Read then returns 0 soon.
    virtual void EndBrowser() = 0;
    // Asks a blocked Read to return (the reader thread is given up on).
    virtual void CancelRead() {}
};

struct LaunchResult {
    std::unique_ptr<BrowserPipe> pipe;
    std::string error;  // why there is no pipe
};

// Starts the browser with the switches and waits until its pipe is joined (at most timeoutMs). Blocking:
// call it from a worker thread.
LaunchResult LaunchBrowser(const BrowserLocation& browser, const std::wstring& userDataFolder,
                           const std::vector<std::string>& extraArguments, unsigned timeoutMs);

// The two platform variants behind LaunchBrowser.
LaunchResult LaunchWithFifos(const BrowserLocation& browser, const std::wstring& userDataFolder,
                             const std::vector<std::string>& extraArguments, unsigned timeoutMs);
LaunchResult LaunchWithInheritedHandles(const BrowserLocation& browser, const std::wstring& userDataFolder,
                                        const std::vector<std::string>& extraArguments);

}  // namespace dj::webview
