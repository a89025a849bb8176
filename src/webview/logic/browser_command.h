#pragma once
// How the browser is started: its switches, the Windows command-line quoting, and under Wine the shell
// script that joins the browser to our FIFOs and ends it when our process goes away.
#include <string>
#include <string_view>
#include <vector>

namespace dj::webview {

// The browser's switches (program not included): headless, the DevTools pipe, the user data folder, no
// background traffic, and a proxy and name rules that let nothing the layer does not answer reach the
// network. extra: further switches (WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS), placed before the start page.
std::vector<std::string> BrowserArguments(std::string_view userDataFolder,
                                          const std::vector<std::string>& extra);

// One argument quoted so that the platform's command-line splitting gives it back unchanged.
std::string QuoteWindowsArgument(std::string_view argument);
std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments);

// The script for /bin/sh -c. Its positional parameters are the pipe folder, then the browser's program and
// switches: nothing of them is ever read as shell code. It makes the folder (mode 0700) and its FIFOs "in",
// "out" and "life"; runs the browser in its own process group with "in" as descriptor 3 and "out" as 4
// (adding --no-sandbox only when running as root, where the browser refuses its sandbox), every process of
// it marked by DESKJOTTER_WEBVIEW_PIPE=<the pipe folder> in its environment; writes one NUL to
// "out" first, so that our side knows the start went that far; and waits until "life" has no writer left
// (our process released the environment, ended or was killed) to end the whole group; then it removes the
// folder, so that no FIFO is left in the user data folder.
std::string_view FifoLaunchScript();

}  // namespace dj::webview
