// engine-host.exe: the engine in a process of its own, for the tests of the local API and its command line.
// Started in a folder of its own, it starts the engine through the native hook with "--ui init" (so the
// notes folder lies beside it and the API server listens), prints one line "ready <exit code> <answer>",
// and runs until its standard input reaches its end or its engine window is closed. Then it stops the
// engine (every note window closes and saves), prints "stopped" and ends with 0.
//
//   engine-host.exe [--settings-key <key under HKEY_CURRENT_USER>]
#include <windows.h>

#include <string>

#include "engine/engine_state.h"
#include "engine/native_engine.h"
#include "host/native_hook/native_hook.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace {

void Print(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

DWORD WINAPI WaitForEndOfInput(void* event) {
    char buffer[256];
    DWORD got = 0;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (::ReadFile(input, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    }
    ::SetEvent(static_cast<HANDLE>(event));
    return 0;
}

// The engine's first answer is the whole state, every note's text in it: a bounded buffer would turn a
// folder with a note of megabytes into a failed start.
void KeepAnswer(void* context, const wchar_t* text, size_t length) {
    static_cast<std::wstring*>(context)->assign(text, length);
}

}  // namespace

int wmain(int, wchar_t**) {
    const auto args = dj::SplitProcessCommandLine();
    if (args) {
        for (size_t i = 1; i + 1 < args->size(); ++i) {
            // The tests' own settings key, so that parallel hosts never share the user's folder list.
            if ((*args)[i] == L"--settings-key") dj::SetEngineLocations({L"", (*args)[i + 1]});
        }
    }
    std::wstring answer;
    const int code = dj::NativeHookWhole(L"--ui init", &KeepAnswer, &answer);
    Print("ready " + std::to_string(code) + " " + dj::WideToUtf8(answer) + "\r\n");

    dj::UniqueHandle inputEnded(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    dj::UniqueHandle reader(::CreateThread(nullptr, 0, &WaitForEndOfInput, inputEnded.Get(), 0, nullptr));
    // The engine window may also be closed from outside (WM_CLOSE), which ends the engine's thread.
    while (::WaitForSingleObject(inputEnded.Get(), 100) == WAIT_TIMEOUT) {
        if (dj::TheNativeEngine().engineWindow.load() == nullptr) break;
    }
    dj::StopEngine();
    Print("stopped\r\n");
    // The reader may still block on an input that never ends; the process ends regardless.
    ::ExitProcess(0);
}
