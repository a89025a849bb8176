// The hook's own answers: a missing command, an engine that does not start or answer, an answer too long
// for its buffer, and the first command's start-up.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "engine/tray_icon.h"
#include "host/native_hook/native_hook.h"
#include "platform/text_convert.h"
#include "support/hook_fixture.h"
#include "support/test_json.h"

namespace dj::test {
namespace {

using Hook = HookTest;

TEST_F(Hook, MissingCommandDoesNotStartTheEngine) {
    for (const wchar_t* line : {L"", L"--ui", L"   "}) {
        const HookAnswer answer = Ui(line);
        EXPECT_EQ(answer.code, 2);
        EXPECT_EQ(answer.wide, kHookMissingCommand);
        EXPECT_EQ(answer.text, R"({"ok":false,"message":"缺少命令"})");
    }
    wchar_t buffer[64] = {L'x'};
    EXPECT_EQ(NativeHook(nullptr, buffer, 64), 2);
    EXPECT_EQ(std::wstring(buffer), kHookMissingCommand);
    EXPECT_EQ(EngineWindow(), nullptr);
}

TEST_F(Hook, WithoutABufferOnlyTheExitCodeComes) {
    EXPECT_EQ(NativeHook(L"--ui state", nullptr, 100), 0);
    wchar_t untouched[4] = {L'a', L'b', L'c', 0};
    EXPECT_EQ(NativeHook(L"--ui foo", untouched, 0), 2);
    EXPECT_EQ(std::wstring(untouched), L"abc");
}

TEST_F(Hook, FirstCommandStartsAndInitialisesTheEngine) {
    NoteRecord note;
    note.id = "n1";
    note.body = "hello";
    WriteNoteFile(note);
    ASSERT_EQ(EngineWindow(), nullptr);
    const Json state = UiOk(L"--ui init");
    HWND engine = EngineWindow();
    ASSERT_NE(engine, nullptr);
    // Note windows, tray icon and hotkeys are all there by the time the first answer comes.
    EXPECT_EQ(OpenWindowIds(), std::vector<std::string>{"n1"});
    EXPECT_EQ(state.Get("hotkeyNew"), J("true"));
    EXPECT_EQ(state.Get("hotkeyManager"), J("true"));
    EXPECT_EQ(state.Get("hotkeyPaste"), J("true"));
    EXPECT_TRUE(TheNativeEngine().trayIconAdded);
    NOTIFYICONDATAW probe = BuildTrayIconData(engine, ::LoadIconW(nullptr, IDI_APPLICATION));
    EXPECT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &probe));  // only an added icon can be modified
    // The second command finds everything done and the same engine.
    UiOk(L"--ui state");
    EXPECT_EQ(EngineWindow(), engine);
    EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(Hook, AnswerTooLongForTheBufferBecomesAShortValidFailure) {
    for (int i = 0; i < 20; ++i) {
        NoteRecord note;
        note.id = "n" + std::to_string(i);
        note.body = std::string(100, 'x');
        WriteNoteFile(note);
    }
    const HookAnswer whole = Ui(L"--ui state");
    ASSERT_EQ(whole.code, 0);
    const int exact = static_cast<int>(whole.wide.size()) + 1;
    EXPECT_EQ(Ui(L"--ui state", exact).wide, whole.wide);
    const HookAnswer cut = Ui(L"--ui state", exact - 1);
    EXPECT_EQ(cut.code, 2);
    EXPECT_EQ(cut.wide, kHookTooLargeAnswer);
    ASSERT_TRUE(cut.isJson);
    EXPECT_EQ(cut.json.Get("ok"), J("false"));
    EXPECT_EQ(cut.json.Get("errorCode"), J("\"too_large\""));
}

void KeepWholeAnswer(void* context, const wchar_t* text, size_t length) {
    auto* answer = static_cast<std::vector<std::wstring>*>(context);
    answer->emplace_back(text, length);
}

TEST_F(Hook, WholeEntryHandsOverAnAnswerLongerThanAnyFixedBuffer) {
    // 300 trashed notes of 1,000 characters: the state answer is well above the 262,144 units of the fixed
    // buffer. In the trash they open no windows, so the engine's start stays short on a loaded machine.
    for (int i = 0; i < 300; ++i) {
        NoteRecord note;
        note.id = "w" + std::to_string(i);
        note.body = std::string(1000, static_cast<char>('a' + i % 26));
        WriteNoteFile(note, /*trash=*/true);
    }
    std::vector<std::wstring> answers;
    EXPECT_EQ(NativeHookWhole(L"--ui state", &KeepWholeAnswer, &answers), 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_GT(answers[0].size(), 300000u);
    const auto state = ParseJson(WideToUtf8(answers[0]));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->Get("ok"), J("true"));
    EXPECT_EQ(state->Get("trash").Items().size(), 300u);
    // The fixed-buffer entry keeps its contract for its callers: a valid failure in place of cut JSON.
    std::vector<wchar_t> buffer(262144);
    EXPECT_EQ(NativeHook(L"--ui state", buffer.data(), static_cast<int>(buffer.size())), 2);
    EXPECT_EQ(std::wstring(buffer.data()), kHookTooLargeAnswer);
    // Its own fixed answers come whole through the sink too.
    answers.clear();
    EXPECT_EQ(NativeHookWhole(L"--ui", &KeepWholeAnswer, &answers), 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], kHookMissingCommand);
}

LRESULT CALLBACK RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return FALSE;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Hook, EngineThatCannotStartThenCannotAnswer) {
    // A class of the engine's name registered first makes the engine window's creation fail: the engine
    // thread ends at once.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RefuseCreation;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kEngineWindowClass;
    ::UnregisterClassW(kEngineWindowClass, wc.hInstance);  // left by an earlier engine of this process
    ASSERT_NE(::RegisterClassExW(&wc), 0);
    const HookAnswer failed = Ui(L"--ui state");
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.text, R"({"ok":false,"message":"原生引擎启动失败"})");
    // The thread was started once, so the next command does not start another and finds no engine window
    // to run on.
    const HookAnswer silent = Ui(L"--ui state");
    EXPECT_EQ(silent.code, 2);
    EXPECT_EQ(silent.text, R"({"ok":false,"message":"原生引擎无响应"})");
    StopEngine();
    ::UnregisterClassW(kEngineWindowClass, wc.hInstance);
}

TEST_F(Hook, EngineWindowGoneMeansNoAnswer) {
    UiOk(L"--ui init");
    HWND engine = EngineWindow();
    ASSERT_NE(engine, nullptr);
    // Destroyed by other means than the shutdown: the thread's loop ends, its handle stays.
    ::SendMessageW(engine, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && EngineWindow(); ++i) ::Sleep(10);
    const HookAnswer answer = Ui(L"--ui state");
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.wide, kHookEngineNoAnswer);
}

}  // namespace
}  // namespace dj::test
