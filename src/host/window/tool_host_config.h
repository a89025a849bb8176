#pragma once
// Everything that differs between the tools built on the web tool host arrives in this one record.
#include <windows.h>

#include <cstddef>

namespace dj {

// The in-process command callback: command line without program name, output buffer and its capacity in
// UTF-16 units (terminator included) -> exit code 0 or 2.
using NativeHookCallback = int (*)(const wchar_t* args, wchar_t* out, int capacity);
// The whole-answer entry of the same callback: the answer, whatever its length, is handed to the sink once
// before the call returns (text need not be zero-terminated). Runners prefer it, so no answer is ever cut
// to a buffer size and no buffer larger than the answer is reserved.
using NativeHookAnswerSink = void (*)(void* sinkContext, const wchar_t* text, size_t length);
using NativeHookWholeCallback = int (*)(const wchar_t* args, NativeHookAnswerSink sink, void* sinkContext);
using HostMessageHandler = void (*)(void* context, const wchar_t* message);
// Called once on the UI thread when the main window exists (so after the single-instance check) and the
// browser is starting; for work that should run beside the browser's start instead of after the page's.
using HostStartedCallback = void (*)();

struct ToolHostConfig {
    HINSTANCE instance = nullptr;
    const wchar_t* windowClass = nullptr;
    const wchar_t* appTitle = nullptr;
    const wchar_t* dataFolderName = nullptr;
    const wchar_t* appHost = nullptr;
    const wchar_t* mediaHost = L"media.local";
    const wchar_t* extraBrowserArgs = nullptr;
    const wchar_t* cliName = nullptr;
    const wchar_t* commandLine = nullptr;
    int pageResourceId = 0;
    int windowIconId = 0;
    int pageIconResourceId = 0;
    int defaultWidth = 0;
    int defaultHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    COLORREF backgroundColor = 0;
    unsigned revealTimeoutMs = 0;
    unsigned revealAfterNavigationMs = 0;
    unsigned closeTimeoutMs = 0;
    NativeHookCallback nativeHook = nullptr;
    NativeHookWholeCallback nativeHookWhole = nullptr;  // used instead of nativeHook when set
    HostMessageHandler messageHandler = nullptr;
    void* messageHandlerContext = nullptr;
    bool closeHandshake = false;
    bool servePageFromFolder = false;
    bool singleInstance = false;
    HostStartedCallback onStarted = nullptr;
};

}  // namespace dj
