// The command runner as the host runs it: started with the window, fed by the page's run and cancel
// messages, shut down by the final close and stopped after the message loop.
#include <string>

#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_host.h"
#include "host/bridge/bridge_wide.h"
#include "host/runner/runner.h"
#include "host/window/host_parts.h"

namespace dj {

void StartRunner(ToolHost& host) {
    host.runner = std::make_shared<RunnerState>();
    RunnerSetup setup;
    setup.window = host.mainWindow;
    setup.resultMessage = WM_HOST_RUN_RESULT;
    setup.directory = host.exeFolder;
    setup.cliName = host.cliName;
    setup.hook = host.config.nativeHook;
    setup.wholeHook = host.config.nativeHookWhole;
    // Without a worker the host still runs: control-lane runs are then answered with a failure at once.
    StartRunner(*host.runner, std::move(setup));
}

void SubmitRunMessage(ToolHost& host, std::wstring_view text) {
    if (!host.runner) return;
    const std::u16string_view units = AsU16(text);
    // The close sequence raises the host's flag before it shuts the runner down; a run in between is late.
    if (host.shuttingDown.load() && host.runner->core) host.runner->core->shuttingDown.store(true);
    SubmitRun(*host.runner, AsWide(ReadTextField(units, u"id")), AsWide(ReadTextField(units, u"args")),
              AsWide(ReadTextField(units, u"lane")), ReadIntField(units, u"timeoutMs", 0));
}

void CancelRunMessage(ToolHost& host, std::wstring_view text) {
    if (host.runner) CancelRun(*host.runner, AsWide(ReadTextField(AsU16(text), u"id")));
}

void ShutDownRunner(ToolHost& host) {
    if (host.runner) ShutDownRunner(*host.runner);
}

bool WaitForControlTask(ToolHost& host, unsigned limitMs) {
    return host.runner ? WaitForControlTask(*host.runner, limitMs) : true;
}

void StopRunner(ToolHost& host) {
    if (host.runner) StopRunner(*host.runner);
}

}  // namespace dj
