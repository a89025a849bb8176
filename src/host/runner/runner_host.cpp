// The command runner as the host runs it: started with the window, fed by the page's run and cancel
// messages, shut down by the final close and stopped after the message loop.
#include <string>

#include "host/bridge/bridge.h"
#include "host/runner/runner.h"

namespace dj {

void StartRunner(ToolHost& host) {
    host.runner.state = std::make_shared<RunnerState>();
    RunnerSetup setup;
    setup.window = host.window.mainWindow;
    setup.resultMessage = WM_HOST_RUN_RESULT;
    setup.directory = host.window.exeFolder;
    setup.cliName = host.page.cliName;
    setup.hook = host.config.nativeHook;
    setup.wholeHook = host.config.nativeHookWhole;
    // Without a worker the host still runs: control-lane runs are then answered with a failure at once.
    StartRunner(*host.runner.state, std::move(setup));
}

void SubmitRunMessage(ToolHost& host, std::wstring_view text) {
    if (!host.runner.state) return;
    const std::u16string_view units = AsU16(text);
    // The close sequence raises the host's flag before it shuts the runner down; a run in between is late.
    if (host.runner.shuttingDown.load() && host.runner.state->core)
        host.runner.state->core->shuttingDown.store(true);
    SubmitRun(*host.runner.state, AsWide(ReadTextField(units, u"id")), AsWide(ReadTextField(units, u"args")),
              AsWide(ReadTextField(units, u"lane")), ReadIntField(units, u"timeoutMs", 0));
}

void CancelRunMessage(ToolHost& host, std::wstring_view text) {
    if (host.runner.state) CancelRun(*host.runner.state, AsWide(ReadTextField(AsU16(text), u"id")));
}

void ShutDownRunner(ToolHost& host) {
    if (host.runner.state) ShutDownRunner(*host.runner.state);
}

bool WaitForControlTask(ToolHost& host, unsigned limitMs) {
    return host.runner.state ? WaitForControlTask(*host.runner.state, limitMs) : true;
}

void StopRunner(ToolHost& host) {
    if (host.runner.state) StopRunner(*host.runner.state);
}

}  // namespace dj
