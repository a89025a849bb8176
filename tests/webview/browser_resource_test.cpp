// Requests of a real page: the host's handler under its filter (with the browser's own Range requests
// from fetch and from an audio element that seeks), the virtual host folder and its refusals, and any
// other address, which must fail.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "browser_fixture.h"
#include "support/test_paths.h"
#include "support/tone_wave.h"

namespace dj::webview::test {
namespace {

// A few seconds of a tone, 8 kHz mono 16-bit: 16000 bytes a second after a 44-byte header.
std::string ToneWave(int seconds) {
    // Four seconds give 4 * 16000 + 44 = 64044 bytes. That is far more than the 8192 bytes the
    // handler returns per range, so one answer can't carry the clip and the reader has to ask
    // again.
    return dj::test::ToneWave(8000, 1, seconds, 6000, 0.12);
}

// Puts a recording handler in front of media.local and loads the test page. The tests run script
// in that page, then compare what the script saw with what the handler noted in uris_ and ranges_.
class WebViewBrowserResources : public BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the
        // set-up would go on with a web view that was never made.
        if (HasFatalFailure()) return;
        media_ = folder_.Child(L"media");
        ::CreateDirectoryW(media_.c_str(), nullptr);
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\data.bin", "0123456789abcdef"));
        ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\clip.wav", ToneWave(4)));
        // Lies outside the media folder, and its text differs from "not found", so an answer that
        // leaked it would fail the comparisons below.
        ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"secret.txt"), "secret"));
        // The filter decides which requests reach OnResource; the last test relies on it when it
        // checks that each recorded address is on media.local.
        webview_->AddWebResourceRequestedFilter(L"https://media.local/*", WebResourceContext::All);
        // OnResource is static, so the fixture travels as the context pointer. Filter and handler
        // are in place before the page loads.
        webview_->AddWebResourceRequested(&WebViewBrowserResources::OnResource, this);
        LoadTestPage();
    }

    // Serves media.local/1/<name> from the media folder, at most 8192 bytes a range (a reader asks again).
    static void OnResource(void* context, WebView&, WebResourceRequestedArgs& args) {
        auto* self = static_cast<WebViewBrowserResources*>(context);
        // uris_ and ranges_ grow together, one entry a request, also for requests that end in 404.
        self->uris_.push_back(args.request.uri);
        std::wstring range;
        const bool ranged = GetHeader(args.request, L"Range", &range);
        self->ranges_.push_back(ranged ? range : L"");
        const std::wstring prefix = L"https://media.local/1/";
        std::string bytes;
        // rfind with position 0 is a "starts with" test. A URI outside the prefix leaves bytes
        // empty, and empty bytes become the 404 below.
        if (args.request.uri.rfind(prefix, 0) == 0)
            bytes = dj::test::ReadFileBytes(self->media_ + L"\\" + args.request.uri.substr(prefix.size()));
        const bool wav = args.request.uri.find(L".wav") != std::wstring::npos;
        const bool html = args.request.uri.find(L".html") != std::wstring::npos;
        // Accept-Ranges tells a media element that it may seek. The Allow-Origin header lets
        // script from another origin read the answer; without it such a fetch would be rejected
        // although the bytes were served.
        std::wstring headers = std::wstring(L"Content-Type: ") +
                               (wav    ? L"audio/wav"
                                : html ? L"text/html"
                                       : L"application/octet-stream") +
                               L"\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n";
        int status = 200;
        std::string body = bytes;
        unsigned long long first = 0, last = 0;
        if (bytes.empty()) {
            status = 404;
            // A count of 1 is enough because the end may be missing: "bytes=2-5" fills both
            // numbers, "bytes=0-" only the first and leaves last at 0.
            body = "not found";
        } else if (ranged && swscanf(range.c_str(), L"bytes=%llu-%llu", &first, &last) >= 1) {
            // An open range ends at the last byte of the file; last is still 0 here and would
            // otherwise cut the answer short.
            if (range.back() == L'-') last = bytes.size() - 1;
            // The end is the smallest of what was asked, the last byte and 8192 bytes from the
            // start. For the 64044-byte clip, "bytes=0-" gives 0-8191 and "bytes=60000-" gives
            // 60000-64043.
            last = std::min<unsigned long long>({last, bytes.size() - 1, first + 8191});
            body = bytes.substr(first, last - first + 1);
            status = 206;
            // The total after the slash is the whole file, not this piece, so the reader can tell
            // that more is left.
            headers += L"Content-Range: bytes " + std::to_wstring(first) + L"-" + std::to_wstring(last) +
                       L"/" + std::to_wstring(bytes.size()) + L"\r\n";
        }
        headers += L"Content-Length: " + std::to_wstring(body.size());
        // SHCreateMemStream copies the bytes, so the stream doesn't depend on body, which ends
        // with this call.
        IStream* stream =
            ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
        std::shared_ptr<WebResourceResponse> response;
        self->environment_->CreateWebResourceResponse(
            stream, status, status == 206 ? L"Partial Content" : L"OK", headers.c_str(), &response);
        // Gives back the reference SHCreateMemStream returned; the pointer is null if the stream
        // could not be made.
        if (stream) stream->Release();
        args.response = response;
    }

    std::wstring media_;
    std::vector<std::wstring> uris_;
    // Entry i belongs to uris_[i]; an empty string stands for a request without a Range header.
    std::vector<std::wstring> ranges_;
};

// Both ends of a range are inclusive, so 2-5 of "0123456789abcdef" is the four bytes "2345".
TEST_F(WebViewBrowserResources, FetchWithRangeReachesTheHandlerAndReadsItsBytes) {
    EXPECT_EQ(EvalInPage(L"fetch('https://media.local/1/data.bin', {headers: {Range: 'bytes=2-5'}})"
                         L".then(async (r) => r.status + ':' + await r.text())"),
              L"206:2345");
    // Must be an ASSERT: back() on an empty vector is undefined.
    ASSERT_FALSE(ranges_.empty());
    EXPECT_EQ(ranges_.back(), L"bytes=2-5");
    EXPECT_EQ(uris_.back(), L"https://media.local/1/data.bin");
    // A file the handler can't find still resolves the fetch, with a status and a body. Only
    // addresses nobody serves reject it, as the last test shows.
    EXPECT_EQ(
        EvalInPage(
            L"fetch('https://media.local/1/none.bin').then(async (r) => r.status + ':' + await r.text())"),
        L"404:not found");
}

// The script goes from metadata to a seek to 3 s to the seeked event. An error resolves the
// promise too, so a failure shows its code instead of waiting for the time limit.
TEST_F(WebViewBrowserResources, AudioElementSeeksWithRangeRequests) {
    const std::wstring result = EvalInPage(
        L"new Promise((resolve) => {"
        L"  const a = new Audio(); a.preload = 'auto';"
        L"  a.onerror = () => resolve('error ' + (a.error && a.error.code));"
        L"  a.onloadedmetadata = () => { a.currentTime = 3; };"
        L"  a.onseeked = () => resolve('seeked ' + a.duration.toFixed(1) + ' ' + a.currentTime.toFixed(1));"
        L"  a.src = 'https://media.local/1/clip.wav';"
        L"})",
        30000);
    // The duration comes from the wave data: 64000 bytes at 16000 a second is 4.0 s.
    EXPECT_EQ(result, L"seeked 4.0 3.0");
    // The element asked for ranges itself; seeking 3 s into a 16000-byte-a-second file reads beyond 40000.
    bool farRange = false;
    // Second 3 lies at byte 44 + 3 * 16000 = 48044. The limit of 40000 leaves room for an element
    // that starts reading a little before the target, yet lies far beyond the first answer's 8192
    // bytes.
    for (const std::wstring& range : ranges_) {
        unsigned long long first = 0;
        if (swscanf(range.c_str(), L"bytes=%llu-", &first) == 1 && first >= 40000) farRange = true;
    }
    EXPECT_TRUE(farRange);
    EXPECT_FALSE(ranges_.empty());
    // Only the start of the text is compared, so the first request may name an end or leave it
    // open.
    EXPECT_EQ(ranges_.front().rfind(L"bytes=0-", 0), 0u);
}

// Maps of the virtual host answer without OnResource. A refused path gives the same 404 and body
// as the plainly missing file at the end of the list, so the page can't tell the two apart.
TEST_F(WebViewBrowserResources, VirtualHostServesItsFolderAndNothingBeyond) {
    EXPECT_EQ(EvalInPage(L"fetch('https://app.local/index.html').then((r) => r.status + ':' + "
                         L"r.headers.get('content-type'))"),
              L"200:text/html");
    // The browser resolves plain dot segments itself; escaped separators reach the layer and are refused.
    for (const wchar_t* path : {L"/..%2fsecret.txt", L"/sub/..%2f..%2fsecret.txt", L"/..%5csecret.txt",
                                L"/C:%5csecret.txt", L"/missing.html"}) {
        EXPECT_EQ(EvalInPage(std::wstring(L"fetch('https://app.local") + path +
                             L"').then(async (r) => r.status + ':' + await r.text())"),
                  L"404:not found")
            << path;
    }
}

// Sends the same 6291456 bytes by both routes, the mapped folder and OnResource, and compares
// length and hash in the page. Without a Range header the handler skips its 8192-byte limit and
// answers 200 with the whole body.
TEST_F(WebViewBrowserResources, LargeFolderFilesAndHostBodiesArriveWhole) {
    // Above the size the layer reads at once: sent from a stream a piece at a time.
    std::string big(6u << 20, '\0');
    // x drives a simple generator and hash is a 32-bit FNV-1a. Varied bytes matter: with a
    // constant fill, pieces that arrive swapped would still give the right hash.
    std::uint32_t x = 12345, hash = 2166136261u;
    for (char& c : big) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, since the low bits of such a generator repeat after a short cycle.
        c = static_cast<char>(x >> 24);
        // The cast keeps bytes of 0x80 and above from being sign-extended; the script sees them as
        // 128 to 255 and would get another hash.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    ASSERT_TRUE(dj::test::WriteFileBytes(web_ + L"\\big.bin", big));
    ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\big.bin", big));
    for (const wchar_t* url : {L"https://app.local/big.bin", L"https://media.local/1/big.bin"}) {
        // The script repeats the hash. Math.imul keeps the low 32 bits, which a plain product
        // would lose to rounding, and >>> 0 makes the result unsigned as in C++.
        EXPECT_EQ(EvalInPage(std::wstring(L"fetch('") + url +
                                 L"').then(async (r) => { const b = new Uint8Array(await r.arrayBuffer());"
                                 L"  let h = 2166136261; for (let i = 0; i < b.length; i++)"
                                 L"    h = Math.imul(h ^ b[i], 16777619) >>> 0;"
                                 L"  return r.status + ':' + b.length + ':' + h; })",
                             60000),
                  L"200:" + std::to_wstring(big.size()) + L":" + std::to_wstring(hash))
            << url;
    }
}

// Both scripts report success and failure with a different text, so a blocked request fails the
// comparison at once instead of leaving the promise open.
TEST_F(WebViewBrowserResources, WorkersAndFramesOfOtherSitesPassTheLayerToo) {
    // A worker runs in its own context; a frame of another site in its own process.
    EXPECT_EQ(EvalInPage(L"new Promise((resolve) => {"
                         L"  const code = \"fetch('https://media.local/1/data.bin').then((r) => r.text())"
                         L".then((t) => postMessage('worker:' + t), () => postMessage('worker:failed'))\";"
                         L"  const worker = new Worker(URL.createObjectURL(new Blob([code])));"
                         L"  worker.onmessage = (e) => resolve(e.data);"
                         L"})"),
              L"worker:0123456789abcdef");
    // The frame's own page comes through OnResource as well; its .html name earns it text/html,
    // without which the script would not run.
    ASSERT_TRUE(
        dj::test::WriteFileBytes(media_ + L"\\frame.html",
                                 "<script>fetch('https://media.local/1/data.bin').then((r) => r.text())"
                                 ".then((t) => parent.postMessage('frame:' + location.host + ':' + t, '*'),"
                                 " () => parent.postMessage('frame:failed', '*'))</script>"));
    // The listener is added before the frame, so its message can't be missed. location.host in the
    // text shows that the script really ran on media.local.
    EXPECT_EQ(EvalInPage(L"new Promise((resolve) => {"
                         L"  window.addEventListener('message', (e) => resolve(e.data), { once: true });"
                         L"  const frame = document.createElement('iframe');"
                         L"  frame.src = 'https://media.local/1/frame.html';"
                         L"  document.body.appendChild(frame);"
                         L"})"),
              L"frame:media.local:0123456789abcdef");
}

// Any answer, even a 404, would count as 'reached'; only a rejected fetch gives 'failed'. Two
// addresses begin with the mapped name, app.localhost and app.local.example, so a host compared by
// its beginning alone would be caught.
TEST_F(WebViewBrowserResources, RequestsToAnyOtherAddressFail) {
    for (const wchar_t* url : {L"https://example.com/", L"http://127.0.0.1:9/",
                               L"https://app.localhost/index.html", L"http://app.local.example/x"}) {
        EXPECT_EQ(EvalInPage(std::wstring(L"fetch('") + url + L"').then(() => 'reached', () => 'failed')"),
                  L"failed")
            << url;
    }
    // The refused addresses must not have been offered to the handler either.
    for (const std::wstring& uri : uris_) EXPECT_EQ(uri.rfind(L"https://media.local/", 0), 0u) << uri;
}

}  // namespace
}  // namespace dj::webview::test
