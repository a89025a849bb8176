#pragma once
// Under Wine, for tests and benchmarks: the Linux processes of the browser the layer started for a user
// data folder. The browser and the crash handlers it starts carry DESKJOTTER_WEBVIEW_PIPE in their
// environment; the browser's helpers (zygotes, renderers, GPU, utilities) do not, but they live in the
// browser's own process group, which the launching shell made for it.
#include <cstdint>
#include <string>
#include <vector>

namespace dj::webview {

struct BrowserProcess {
    int pid = 0;
    std::string name;                   // the kernel's short name ("chromium", "chrome_crashpad")
    std::uint64_t residentKiB = 0;      // resident set; shared pages are counted in every process
    std::uint64_t proportionalKiB = 0;  // proportional set; shared pages divided among their sharers
};

// The running ones (zombies left out); empty outside Wine or when there are none.
std::vector<BrowserProcess> ListBrowserProcesses(const std::wstring& userDataFolder, bool withMemory = false);

}  // namespace dj::webview
