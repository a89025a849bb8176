#pragma once
// A real host window in the test process, on the scripted web view backend: the test pumps the messages,
// plays the page and looks at the window. Each test has its own settings key.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "host/window/host_settings.h"
#include "host/window/tool_host_state.h"
#include "webview/scripted/scripted_page.h"

namespace dj::test {

class HostWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the host from config_ (tests may change it first) and starts it; false when the window failed.
    bool Start();
    // Waits for the web view; the page behind it, or null when none came.
    webview::scripted::Page* WaitForPage(DWORD timeoutMs = 10000);
    // The page reports its first frame; waits for the reveal.
    bool RevealByFirstFrame();
    // Posts the tray's exit and waits until the window is gone; false when it stayed.
    bool ExitAndWait(DWORD timeoutMs = 10000);
    // Runs the message loop until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
    void PumpFor(DWORD ms);

    void WriteSettings(std::initializer_list<SettingValue> values);
    std::optional<DWORD> Setting(const wchar_t* name);

    ToolHostConfig config_;
    ToolHost* host_ = nullptr;  // never freed: a shutdown thread may still refer to it
    std::wstring settingsKey_;
    std::wstring launchArgs_ = L"--first \"quoted\"";
};

}  // namespace dj::test
