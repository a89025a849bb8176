#pragma once
// A whole web tool host in the test process (either web view backend), on the test's own message loop: the
// real main window, the page from this test program's resources, the runner, and a web view of the chosen
// backend. The test plays the page through the scripted backend, or drives the real page in the browser.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "host/window/window.h"
#include "support/message_pump.h"

namespace dj::test {

// The pages this test program carries (host_pages.rc).
inline constexpr int kBridgePageId = 110;
inline constexpr int kMissingPageId = 199;

// The hook answers its own argument line: the page sees exactly what came back.
int EchoHook(const wchar_t* args, wchar_t* out, int capacity);

// UTF-8 of the whole text, NULs included: what the page received, byte for byte, for comparing and messages.
std::string Narrow(const std::wstring& text);

class BridgeFixture : public ::testing::Test {
  protected:
    void TearDown() override;
    // A config with this program's test page, no single instance, the given hook.
    static ToolHostConfig BaseConfig();
    // Starts the host and waits until its web view exists; false when it did not within the time.
    bool StartHost(const ToolHostConfig& config, const wchar_t* backend = L"scripted",
                   DWORD timeoutMs = 30000);
    // Pumps the thread's messages until done() or the time is up.
    static bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
        return PumpMessagesUntil(done, timeoutMs);
    }

    ToolHost* host_ = nullptr;
};

}  // namespace dj::test
