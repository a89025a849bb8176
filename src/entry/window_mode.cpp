#include "entry/window_mode.h"

#include "commands/note_commands.h"
#include "engine/engine_api_request.h"
#include "engine/engine_exit.h"
#include "engine/engine_ready.h"
#include "engine/native_engine.h"
#include "host/native_hook/native_hook.h"
#include "host/window/window.h"

namespace dj {

ToolHostConfig MakeDeskjotterHostConfig(HINSTANCE instance, const wchar_t* hostCommandLine) {
    ToolHostConfig config;
    config.instance = instance;
    config.windowClass = L"Skipper.WebView2ToolHost";
    config.appTitle = L"Benchkit 工具";
    config.dataFolderName = nullptr;
    config.appHost = L"app.local";
    config.mediaHost = L"media.local";
    config.extraBrowserArgs = nullptr;
    config.cliName = nullptr;
    config.commandLine = hostCommandLine;
    config.pageResourceId = 100;
    config.windowIconId = 1;
    config.pageIconResourceId = 2;
    config.defaultWidth = 820;
    config.defaultHeight = 560;
    config.minWidth = 720;
    config.minHeight = 520;
    config.backgroundColor = 0x181514;
    config.revealTimeoutMs = 5000;
    config.revealAfterNavigationMs = 1500;
    config.closeTimeoutMs = 2500;
    config.nativeHook = &NativeHook;
    config.nativeHookWhole = &NativeHookWhole;
    config.messageHandler = nullptr;
    config.messageHandlerContext = nullptr;
    config.closeHandshake = false;
    config.servePageFromFolder = true;
    config.singleInstance = true;
    return config;
}

void StartEngineBesideTheBrowser() {
    // The local API answers with the note command set, as the hook hands it over.
    SetEngineApiCommand(&RunNoteCommand);
    SetEngineApiReader(&AnswerNoteReadAside);
    BeginEngineReady();
}

int RunWindowMode(HINSTANCE instance, const std::wstring& hostCommandLine) {
    ToolHostConfig config = MakeDeskjotterHostConfig(instance, hostCommandLine.c_str());
    config.onStarted = &StartEngineBesideTheBrowser;
    const int exitCode = RunToolHost(config);
    // However the window's loop ended, every note is saved before the process goes: the host's close has
    // usually done it, but its last resort does not wait for a slow engine. Then the process ends at once,
    // without the static objects' destruction, which would close the note windows one by one and could
    // tear objects down under an engine thread that is still at work.
    PrepareEngineForProcessExit(kEngineLateEndTimeoutMs);
    ::ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace dj
