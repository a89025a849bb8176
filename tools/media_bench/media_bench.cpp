// Media serving benchmark (browser backend, under Wine with Linux Chromium): how much this process's memory
// grows while a page reads a 100 MiB file from a mapped folder, in 4 MiB ranges as a media element does,
// and while it reads large files whole; beside it, what holding a whole answer in memory would cost (the
// way the layer passed bodies on before it streamed them). Needs a display.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_kit/bench_memory.h"
#include "bench_kit/bench_time.h"
#include "host/media/media.h"
#include "webview/resource_answer.h"
#include "webview/webview.h"

namespace {

using namespace dj::webview;
using dj::bench::NowMs;

// The context pointer of every callback below. The callbacks store their results here, and wmain
// and InPage pump messages until the awaited field changes.
struct State {
    std::shared_ptr<Environment> environment;
    std::shared_ptr<Controller> controller;
    // E_PENDING means that the callback has not run yet; any other value is its result.
    HRESULT environmentResult = E_PENDING;
    HRESULT controllerResult = E_PENDING;
    dj::media::MediaFolders folders;
    // Empty means that no message has come since the last clear; a new message replaces the one
    // before.
    std::wstring lastMessage;
};

// Serves the page's requests for media.local with the same call that InProcess makes directly, so
// both kinds of figure measure one handler.
void OnResource(void* context, WebView&, WebResourceRequestedArgs& args) {
    auto* state = static_cast<State*>(context);
    dj::media::ServeMediaRequest(state->folders, L"media.local", state->environment.get(), &args);
}

void OnMessage(void* context, WebView&, const WebMessageReceivedArgs& args) {
    static_cast<State*>(context)->lastMessage = args.isString ? args.text : args.json;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Writes in pieces of 1 MiB and cuts the last to fit: 2.5 MiB goes out as 1, 1 and 0.5. A failed
// or short write ends the loop and returns false.
bool WriteFileOfSize(const std::wstring& path, std::uint64_t size) {
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string piece(1 << 20, '\0');
    // Gives the bytes changing values (7, 138, 13 and so on) instead of one repeated value.
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131 + 7);
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < size; done += piece.size()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::uint64_t>(piece.size(), size - done));
        ok = ::WriteFile(file, piece.data(), count, &written, nullptr) && written == count;
    }
    ::CloseHandle(file);
    return ok;
}

// One printed line: sizes in MiB, time in seconds, and as outcome what the page or the reader
// reported, so that a failed or short read shows beside its figures.
struct Figure {
    const char* what;
    double fileMiB;
    double privateMiB;
    double workingSetMiB;
    double seconds;
    std::wstring outcome;
};

void Print(const Figure& f) {
    std::printf(
        "  %-52s file %6.1f MiB   peak growth: committed %7.1f MiB, working set %7.1f MiB   %6.1f s   %ls\n",
        f.what, f.fileMiB, f.privateMiB, f.workingSetMiB, f.seconds, f.outcome.c_str());
}

// Runs a page script that posts one string when it is done; measures the memory growth meanwhile.
Figure InPage(State& state, dj::bench::PeakMemorySampler& sampler, WebView& webview, const char* what,
              double fileMiB, const std::wstring& script) {
    // Must come before the script runs: a message left from the previous step would end the wait
    // at once.
    state.lastMessage.clear();
    // The condition is never true, so this pumps for the full 300 ms and lets work left from the
    // previous step finish before sampling starts.
    dj::bench::PumpMessagesUntil([] { return false; }, 300);
    sampler.Start();
    const double start = NowMs();
    webview.ExecuteScript(script.c_str(), nullptr, nullptr);
    // Waits by pumping messages, as the callbacks that set lastMessage need this thread; it gives
    // up after five minutes.
    const bool done = dj::bench::PumpMessagesUntil([&] { return !state.lastMessage.empty(); }, 300000);
    // Taken before the closing 200 ms pump, which therefore counts for the memory peak but not for
    // the time.
    const double seconds = (NowMs() - start) / 1000.0;
    dj::bench::PumpMessagesUntil([] { return false; }, 200);
    return {what,
            fileMiB,
            sampler.CommitGrowthMib(),
            sampler.WorkingSetGrowthMib(),
            seconds,
            done ? state.lastMessage : L"no answer in time"};
}

// The handler's answer read to its end in this process: streamed in pieces, or held whole.
Figure InProcess(State& state, dj::bench::PeakMemorySampler& sampler, const char* what, double fileMiB,
                 const wchar_t* uri, bool whole) {
    sampler.Start();
    const double start = NowMs();
    // Only the address is set and no Range header, so the request is for the whole file.
    WebResourceRequestedArgs args;
    args.request.uri = uri;
    dj::media::ServeMediaRequest(state.folders, L"media.local", state.environment.get(), &args);
    std::uint64_t total = 0;
    if (args.response) {
        ResourceAnswer answer = AnswerFromResponse(*args.response);
        // Holding it whole puts the full file into answer.body, so memory grows with the file; the
        // other branch reuses one buffer of 196608 bytes.
        if (whole) {
            ReadBodyStream(&answer);
            total = answer.body.size();
        } else if (answer.bodyStream) {
            std::string piece(3 * 65536, '\0');
            ULONG read = 0;
            // Ends at the first failed read or at one that gives no bytes; a total below the
            // file's size shows that the stream stopped early.
            while (
                SUCCEEDED(answer.bodyStream->Read(piece.data(), static_cast<ULONG>(piece.size()), &read)) &&
                read)
                total += read;
        }
    }
    const double seconds = (NowMs() - start) / 1000.0;
    // Without a response the outcome reads "0 bytes"; the whole large file gives 104857600.
    return {what,
            fileMiB,
            sampler.CommitGrowthMib(),
            sampler.WorkingSetGrowthMib(),
            seconds,
            std::to_wstring(total) + L" bytes"};
}

}  // namespace

// Sets up test files, host window, environment, controller and page in that order, as each browser
// step needs the one before. A failed step returns 1; once the page is ready the result is 0
// whatever the figures say.
int wmain() {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"browser");
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps the files and browser profiles of parallel runs apart.
    const std::wstring folder =
        std::wstring(temp) + L"media-bench-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring media = folder + L"\\media";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW(media.c_str(), nullptr);
    // 104857600 and 67108864 bytes. The 100 and 64 passed to the measurements below repeat these
    // sizes by hand and must change with them.
    constexpr std::uint64_t kHundred = 100ull << 20, kSixtyFour = 64ull << 20;
    if (!WriteFileOfSize(media + L"\\large.webm", kHundred) ||
        !WriteFileOfSize(media + L"\\medium.mp4", kSixtyFour)) {
        std::printf("could not write the test files\n");
        return 1;
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MediaBenchHost";
    ::RegisterClassExW(&wc);
    // Created without WS_VISIBLE and not shown later; it serves as the controller's parent window.
    const HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"media benchmark", WS_POPUP, 40, 40, 400, 300,
                                        nullptr, nullptr, wc.hInstance, nullptr);
    State state;
    state.folders[L"1"] = media;
    HRESULT call = CreateEnvironment(
        nullptr, (folder + L"\\profile").c_str(),
        [](void* context, HRESULT result, const std::shared_ptr<Environment>& environment) {
            auto* s = static_cast<State*>(context);
            s->environmentResult = result;
            s->environment = environment;
        },
        &state);
    // Covers three failures: the call is refused at once, no callback comes within a minute, or
    // the callback brings no environment.
    if (FAILED(call) ||
        !dj::bench::PumpMessagesUntil([&] { return state.environmentResult != E_PENDING; }, 60000) ||
        !state.environment) {
        std::printf("no browser environment\n");
        return 1;
    }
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
    std::shared_ptr<WebView> webview = state.controller->CoreWebView();
    // The filter and both handlers are in place before the page loads; otherwise its "ready"
    // message could be missed and the wait below would run out.
    webview->AddWebResourceRequestedFilter(L"https://media.local/*", WebResourceContext::All);
    webview->AddWebResourceRequested(OnResource, &state);
    webview->AddWebMessageReceived(OnMessage, &state);
    webview->NavigateToString(
        L"<!doctype html><html><body><script>chrome.webview.postMessage('ready')</script>"
        L"</body></html>");
    if (!dj::bench::PumpMessagesUntil([&] { return state.lastMessage == L"ready"; }, 30000)) {
        std::printf("the page did not load\n");
        return 1;
    }

    dj::bench::PeakMemorySampler sampler;
    std::printf("media serving benchmark (browser %ls): this process's memory while the page reads\n",
                state.environment->BrowserVersion().c_str());
    // Each request is open-ended ("bytes=0-", then "bytes=4194304-"), so the answer sets the
    // length of a range, and next advances by what arrived. The loop ends at the first status
    // other than 206, expected once next reaches the file's end: 25 times 4 MiB is 104857600.
    const Figure ranges =
        InPage(state, sampler, *webview, "page reads it in ranges (25 x 4 MiB, as an element)", 100,
               L"(async () => { let next = 0, n = 0; while (true) {"
               L"  const r = await fetch('https://media.local/1/large.webm', { headers: { Range: 'bytes=' + "
               L"next + '-' } });"
               L"  if (r.status !== 206) break; next += (await r.arrayBuffer()).byteLength; n++; }"
               L"  chrome.webview.postMessage(n + ' ranges, ' + next + ' bytes'); })()");
    Print(ranges);
    // The second function given to then reports a rejected fetch as "failed", so that the wait
    // need not run its five minutes.
    const Figure medium =
        InPage(state, sampler, *webview, "page reads it whole (one streamed answer)", 64,
               L"fetch('https://media.local/1/medium.mp4').then(async (r) => chrome.webview.postMessage("
               L"  r.status + ', ' + (await r.arrayBuffer()).byteLength + ' bytes'), () => "
               L"chrome.webview.postMessage('failed'))");
    Print(medium);
    // The printed outcome tells how the request ended, a status with a byte count or "failed";
    // neither stops the benchmark.
    const Figure refused =
        InPage(state, sampler, *webview, "page asks for it whole (above the browser's ceiling)", 100,
               L"fetch('https://media.local/1/large.webm').then(async (r) => chrome.webview.postMessage("
               L"  r.status + ', ' + (await r.arrayBuffer()).byteLength + ' bytes'), () => "
               L"chrome.webview.postMessage('failed'))");
    Print(refused);
    // This call and the next read the same file and differ only in the last argument, so their
    // figures show the cost of holding the body.
    Print(InProcess(state, sampler, "handler's whole answer read in pieces, in process", 100,
                    L"https://media.local/1/large.webm", false));
    Print(InProcess(state, sampler, "handler's whole answer held whole (before base64 copies)", 100,
                    L"https://media.local/1/large.webm", true));

    // The controller is closed first, then the view, controller and environment are released, all
    // while the host window still exists.
    state.controller->Close();
    webview.reset();
    state.controller.reset();
    state.environment.reset();
    ::DestroyWindow(host);
    ::DeleteFileW((media + L"\\large.webm").c_str());
    ::DeleteFileW((media + L"\\medium.mp4").c_str());
    return 0;
}
