/*
 * Gives each test a live tool host whose messages run only while the test pumps them. SetUp
 * prepares the scripted backend, a settings key and the config; Start must come before the calls
 * that use host_, which dereference it unchecked. Waiting goes through PumpUntil, since a plain
 * sleep would stop the window's own messages. TearDown closes a window still open, then takes down
 * the host and deletes the key.
 */
#include "host_window_fixture.h"

#include <atomic>

#include "engine/engine_host_link.h"
#include "entry/window_mode.h"
#include "host/window/window.h"
#include "support/message_pump.h"
#include "webview/webview.h"

namespace dj::test {

void HostWindowFixture::SetUp() {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"scripted");
    static std::atomic<int> counter{0};
    // Process id plus counter keep parallel processes and successive tests apart: the second test
    // of process 1234 gets a key ending in "1234.2".
    settingsKey_ = L"Software\\Brindle\\DeskjotterHostTest." + std::to_wstring(::GetCurrentProcessId()) +
                   L"." + std::to_wstring(++counter);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
    config_ = MakeDeskjotterHostConfig(::GetModuleHandleW(nullptr), launchArgs_.c_str());
    config_.nativeHook = nullptr;
}

void HostWindowFixture::TearDown() {
    if (host_ && host_->window.mainWindow && ::IsWindow(host_->window.mainWindow)) {
        // A test's hook may use things that went with its body, so it is unset before the exit.
        SetEngineShutdownHook(nullptr);
        ExitAndWait();
    }
    if (host_) TearDownToolHost(*host_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, settingsKey_.c_str());
    // Leave no quit message behind for the next test's loop.
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

bool HostWindowFixture::Start() {
    host_ = new ToolHost(config_);
    // Set before the start, so that the host starts on the test's key.
    host_->window.settingsKey = settingsKey_;
    return StartToolHost(*host_);
}

webview::scripted::Page* HostWindowFixture::WaitForPage(DWORD timeoutMs) {
    if (!PumpUntil([&] { return host_->page.webview != nullptr; }, timeoutMs)) return nullptr;
    return webview::scripted::PageOf(*host_->page.webview);
}

bool HostWindowFixture::RevealByFirstFrame() {
    webview::scripted::Page* page = WaitForPage();
    if (!page) return false;
    page->PostString(L"__firstFrame");
    return PumpUntil([&] { return Revealed(*host_); });
}

bool HostWindowFixture::ExitAndWait(DWORD timeoutMs) {
    HWND window = host_->window.mainWindow;
    // A window already gone counts as a successful exit.
    if (!window) return true;
    ::PostMessageW(window, WM_HOST_EXIT, 0, 0);
    return PumpUntil([&] { return !::IsWindow(window); }, timeoutMs);
}

bool HostWindowFixture::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    return PumpMessagesUntil(done, timeoutMs);
}

void HostWindowFixture::PumpFor(DWORD ms) {
    PumpMessagesFor(ms);
}

void HostWindowFixture::WriteSettings(std::initializer_list<SettingValue> values) {
    ASSERT_TRUE(WriteSettingDwords(settingsKey_, values));
}

std::optional<DWORD> HostWindowFixture::Setting(const wchar_t* name) {
    return ReadSettingDword(settingsKey_, name);
}

}  // namespace dj::test
