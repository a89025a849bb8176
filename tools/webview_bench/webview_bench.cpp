// Web view benchmark (browser backend, under Wine with Linux Chromium): time from creating the environment
// to the first frame of the page painted in the child window; the delay from a change in the page to its
// painted frame (median over many changes, at zoom 1 and at zoom 1.5, where frames are screenshots at device
// pixels); the memory of the browser's processes. Needs a display.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_kit/bench_time.h"
#include "webview/browser/browser_processes.h"
#include "webview/diagnostics.h"
#include "webview/webview.h"

namespace {

using namespace dj::webview;
using dj::bench::NowMs;

// The callbacks write here through a raw context pointer and the waits in wmain and MeasureChanges
// poll it, so the object must outlive the controller that reports to it.
struct State {
    std::shared_ptr<Environment> environment;
    std::shared_ptr<Controller> controller;
    // E_PENDING marks a callback that has not run yet; any other value, success or failure, ends
    // the wait on it.
    HRESULT environmentResult = E_PENDING;
    HRESULT controllerResult = E_PENDING;
    // The centre pixel of the last painted frame (0xRRGGBB) and when it was painted.
    unsigned lastCentre = 0xFFFFFFFF;
    double lastPaintMs = 0;
    int framesPainted = 0;
};

// Turns each painted frame into one colour and one time stamp. The time is taken here, so a
// measured delay does not include how long the waiting loop takes to notice the frame.
void OnFramePainted(void* context, const Frame& frame) {
    auto* state = static_cast<State*>(context);
    // The index comes from the frame's own size, because frames grow with the zoom: at 880x660 it
    // is 330 * 880 + 440 = 290840. The mask drops the top byte, so the result compares equal to a
    // plain 0xRRGGBB value and can never equal the initial 0xFFFFFFFF.
    state->lastCentre =
        frame.pixels[static_cast<size_t>(frame.height / 2 * frame.width + frame.width / 2)] & 0xFFFFFF;
    state->lastPaintMs = NowMs();
    ++state->framesPainted;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Pads to the six digits a CSS colour needs, so 7 gives 000007. The buffer has room for that and
// the terminator as long as rgb stays within 24 bits.
std::wstring Hex(unsigned rgb) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%06x", rgb);
    return text;
}

// Holds only the changes whose frame was seen in time, so values may be shorter than the number of
// changes made.
struct Delays {
    std::vector<double> values;
    double Median() const { return dj::bench::Median(values); }
    double Percentile90() const { return dj::bench::Percentile90(values); }
};

// The extra pause before change i: steps of 17/5 ms through the browser's 16.7 ms frame period.
double SettleStepMs(int i) {
    return (i * 37 % 85) / 5.0;
}

// Changes the page's background and waits for the frame that shows it, count times.
Delays MeasureChanges(State& state, WebView& webview, int count, unsigned seed) {
    Delays delays;
    for (int i = 0; i < count; ++i) {
        const auto step = static_cast<unsigned>(i);
        const unsigned colour =
            ((seed + step * 7) & 0xFF) << 16 | ((40 + step * 3) & 0xFF) << 8 | ((200 - step) & 0xFF);
        const std::wstring script = L"document.body.style.background='#" + Hex(colour) + L"'";
        // Let the previous frame settle. The browser makes its frames on a 60 Hz clock, and a pause of a
        // fixed length after the last paint would start every change at the same point of that clock, so
        // that the figure said where the layer's own time fell in the period instead of how long it was.
        // The pause also waits for a part of the period that steps through it, the same steps as
        // tools/e2e/bare_chromium.py takes.
        dj::bench::PumpMessagesUntil([] { return false; }, 30 + SettleStepMs(i));
        const double start = NowMs();
        webview.ExecuteScript(script.c_str(), nullptr, nullptr);
        if (dj::bench::PumpMessagesUntil([&] { return state.lastCentre == colour; }, 5000))
            delays.values.push_back(state.lastPaintMs - start);
    }
    return delays;
}

}  // namespace

int wmain() {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"browser");
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"webview-bench-" + std::to_wstring(::GetCurrentProcessId());

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WebViewBenchHost";
    ::RegisterClassExW(&wc);
    const int width = 880, height = 660;
    // A popup without a border has a client area equal to the full 880x660.
    const HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"web view benchmark", WS_POPUP | WS_VISIBLE, 40,
                                        40, width, height, nullptr, nullptr, wc.hInstance, nullptr);

    State state;
    const double created = NowMs();
    HRESULT call = CreateEnvironment(
        nullptr, folder.c_str(),
        [](void* context, HRESULT result, const std::shared_ptr<Environment>& environment) {
            auto* s = static_cast<State*>(context);
            s->environmentResult = result;
            s->environment = environment;
        },
        &state);
    // A refused call is tested first and so skips the wait of up to a minute. A callback that
    // reports an error ends the wait early, and the empty pointer then leads to the message.
    if (FAILED(call) ||
        !dj::bench::PumpMessagesUntil([&] { return state.environmentResult != E_PENDING; }, 60000) ||
        !state.environment) {
        std::printf("no browser environment (0x%08lx / 0x%08lx)\n", static_cast<unsigned long>(call),
                    static_cast<unsigned long>(state.environmentResult));
        return 1;
    }
    const double environmentReady = NowMs();
    state.environment->CreateController(
        host,
        [](void* context, HRESULT result, const std::shared_ptr<Controller>& controller) {
            auto* s = static_cast<State*>(context);
            s->controllerResult = result;
            s->controller = controller;
        },
        &state);
    if (!dj::bench::PumpMessagesUntil([&] { return state.controllerResult != E_PENDING; }, 30000) ||
        !state.controller) {
        std::printf("no controller\n");
        return 1;
    }
    const double controllerReady = NowMs();
    // Set before navigation starts, so that the page's first frame cannot slip by unrecorded.
    SetFramePaintedHandler(*state.controller, OnFramePainted, &state);
    std::shared_ptr<WebView> webview = state.controller->CoreWebView();
    // Neither black nor white, so a blank frame is not taken for the page. The text sits at the
    // top left, which leaves the centre pixel to the background.
    const unsigned pageColour = 0x102030;
    webview->NavigateToString(
        (L"<!doctype html><html><head><style>html,body{margin:0;height:100%;background:#" + Hex(pageColour) +
         L"}p{color:#fff;font:16px sans-serif;padding:20px}</style></head>"
         L"<body><p>Deskjotter web view benchmark</p></body></html>")
            .c_str());
    if (!dj::bench::PumpMessagesUntil([&] { return state.lastCentre == pageColour; }, 30000)) {
        std::printf("the page was never painted\n");
        return 1;
    }
    const double firstFrame = state.lastPaintMs;

    // The counts 41 and 21 are repeated in the texts printed below and must change together with
    // them.
    Delays atOne = MeasureChanges(state, *webview, 41, 11);
    state.controller->SetZoomFactor(1.5);
    // The condition is never true, so this pumps messages for the full 300 ms and keeps the
    // repaint caused by the zoom out of the first delay.
    dj::bench::PumpMessagesUntil([] { return false; }, 300);
    Delays atZoom = MeasureChanges(state, *webview, 21, 97);
    state.controller->SetZoomFactor(1.0);

    // Read while the controller and environment are still open, since the browser's processes may
    // end once they are closed.
    const std::vector<BrowserProcess> processes = ListBrowserProcesses(folder, true);
    // Resident sizes count a shared page once per process, proportional sizes split it among its
    // users: 30 MiB shared by three processes adds 90 to the first sum but 30 to the second.
    std::uint64_t residentKiB = 0, proportionalKiB = 0;
    for (const BrowserProcess& process : processes) {
        residentKiB += process.residentKiB;
        proportionalKiB += process.proportionalKiB;
    }

    std::printf("web view benchmark (browser %ls, window %dx%d)\n",
                state.environment->BrowserVersion().c_str(), width, height);
    std::printf("  environment created:                 %7.0f ms\n", environmentReady - created);
    std::printf("  controller created:                  %7.0f ms after that\n",
                controllerReady - environmentReady);
    std::printf("  first painted frame:                 %7.0f ms from environment creation\n",
                firstFrame - created);
    std::printf(
        "  page change -> painted frame, zoom 1:   median %5.1f ms, 90%% %5.1f ms (%zu of 41 changes)\n",
        atOne.Median(), atOne.Percentile90(), atOne.values.size());
    std::printf(
        "  page change -> painted frame, zoom 1.5: median %5.1f ms, 90%% %5.1f ms (%zu of 21 changes)\n",
        atZoom.Median(), atZoom.Percentile90(), atZoom.values.size());
    if (!processes.empty()) {
        std::printf(
            "  browser memory: %zu processes, proportional set %.1f MiB (resident sets added up: %.1f MiB)\n",
            processes.size(), static_cast<double>(proportionalKiB) / 1024.0,
            static_cast<double>(residentKiB) / 1024.0);
    } else {
        std::printf("  browser memory: not measurable here (needs Wine and /proc)\n");
    }

    // The controller is closed while its host window and the state its handler writes to still
    // exist; the window goes last.
    state.controller->Close();
    webview.reset();
    state.controller.reset();
    state.environment.reset();
    ::DestroyWindow(host);
    return 0;
}
