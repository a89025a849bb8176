#include "webview/logic/browser_command.h"

namespace dj::webview {

std::vector<std::string> BrowserArguments(std::string_view userDataFolder,
                                          const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {
        "--headless",
        "--remote-debugging-pipe",
        "--user-data-dir=" + std::string(userDataFolder),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-client-side-phishing-detection",
        "--disable-domain-reliability",
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--metrics-recording-only",
        "--password-store=basic",
        "--disable-features=Translate,OptimizationHints,MediaRouter,DialMediaRouteProvider,"
        "AutofillServerCommunication,CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions",
        // A headless page counts as hidden; without these its timers and animation frames would slow down.
        "--disable-renderer-backgrounding",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        // Frames carry the page's exact colours.
        "--force-color-profile=srgb",
        // Every request of the page is answered or refused by the layer; what could pass by it (sockets,
        // peer connections, the browser's own traffic) finds no names and only a closed local proxy port.
        "--host-resolver-rules=MAP * ~NOTFOUND",
        "--proxy-server=socks5://127.0.0.1:9",
        "--proxy-bypass-list=<-loopback>",
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        "--webrtc-ip-handling-policy=disable_non_proxied_udp",
    };
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("about:blank");
    return arguments;
}

std::string QuoteWindowsArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote: there they must be doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    quoted += '"';
    return quoted;
}

std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

std::string_view FifoLaunchScript() {
    return "d=$1; shift\n"
           "rm -rf \"$d\" && mkdir -m 700 \"$d\" && mkfifo -m 600 \"$d/in\" \"$d/out\" \"$d/life\" || exit "
           "1\n"
           // A browser started again after one that died may reuse the folder before this shell is done:
           // the folder is removed at the end only while it is still this shell's.
           "echo $$ >\"$d/owner\"\n"
           "exec 3<\"$d/in\" 4>\"$d/out\" 5<\"$d/life\" </dev/null >/dev/null 2>\"$d/browser.log\"\n"
           "printf '\\0' >&4\n"
           "[ \"$(id -u)\" = 0 ] && set -- \"$@\" --no-sandbox\n"
           "setsid env DESKJOTTER_WEBVIEW_PIPE=\"$d\" \"$@\" 5<&- &\n"
           "b=$!\n"
           "exec 3<&- 4>&-\n"
           "read -r _ <&5\n"
           "kill -TERM -\"$b\" 2>/dev/null\n"
           "( sleep 5; kill -KILL -\"$b\" ) 2>/dev/null 5<&- &\n"
           "w=$!\n"
           "wait \"$b\"\n"
           "kill -KILL -\"$b\" 2>/dev/null\n"
           "kill \"$w\" 2>/dev/null\n"
           "[ \"$(cat \"$d/owner\" 2>/dev/null)\" = $$ ] && rm -rf \"$d\"\n"
           "exit 0\n";
}

}  // namespace dj::webview
