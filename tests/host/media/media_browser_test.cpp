// Media serving in the real browser through the web view layer: a page plays a WAV file from a mapped
// folder and seeks in it (the element asks for ranges), shows a picture with a Chinese file name, and
// reads a 100 MiB file in ranges and large files whole, with the bytes compared by hash.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "host/media/media_server.h"
#include "support/little_endian.h"
#include "support/tone_wave.h"
#include "webview/browser_fixture.h"

namespace dj::media {
namespace {

using dj::test::AppendLe16;
using dj::test::AppendLe32;

using webview::test::BrowserFixture;

// Seconds of a tone, 44.1 kHz stereo 16-bit: 176400 bytes a second after a 44-byte header, so that a
// minute is far more than one 4 MiB range.
std::string ToneWave(int seconds) {
    return dj::test::ToneWave(44100, 2, seconds, 4000, 0.05);
}

// A bottom-up 24-bit BMP of one colour.
std::string SolidBitmap(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(rowBytes * height);
    std::string bmp = "BM";
    AppendLe32(bmp, 54 + pixels);
    AppendLe32(bmp, 0);
    AppendLe32(bmp, 54);
    AppendLe32(bmp, 40);
    AppendLe32(bmp, static_cast<std::uint32_t>(width));
    AppendLe32(bmp, static_cast<std::uint32_t>(height));
    AppendLe16(bmp, 1);
    AppendLe16(bmp, 24);
    AppendLe32(bmp, 0);
    AppendLe32(bmp, pixels);
    AppendLe32(bmp, 2835);
    AppendLe32(bmp, 2835);
    AppendLe32(bmp, 0);
    AppendLe32(bmp, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bmp += static_cast<char>(b);
            bmp += static_cast<char>(g);
            bmp += static_cast<char>(r);
        }
        bmp.append(static_cast<size_t>(rowBytes - width * 3), '\0');
    }
    return bmp;
}

// The same 32-bit FNV-1a the page computes over what it received.
std::uint32_t Fnv32(std::uint32_t hash, const std::string& bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}
constexpr std::uint32_t kFnvStart = 2166136261u;

std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Writes a file of size bytes in 1 MiB pieces of a pattern; returns the FNV of its bytes.
std::uint32_t WriteLargeFile(const std::wstring& path, std::uint64_t size) {
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::uint32_t hash = kFnvStart;
    for (std::uint64_t done = 0; done < size; done += 1 << 20) {
        std::string bytes = Pattern(1 << 20, static_cast<unsigned>(done >> 20) + 3);
        bytes.resize(static_cast<size_t>(std::min<std::uint64_t>(bytes.size(), size - done)));
        hash = Fnv32(hash, bytes);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    ::CloseHandle(file);
    return hash;
}

// The page's FNV-1a over a fetched body, and its length.
const wchar_t kPageHash[] =
    L"const fnv = (bytes, h) => { for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], "
    L"16777619) >>> 0;"
    L" return h; };";

struct SeenRequest {
    std::wstring uri;
    std::wstring range;  // empty: none
    int status = 0;
};

class MediaBrowser : public BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        if (HasFatalFailure()) return;
        media_ = folder_.Child(L"media");
        ASSERT_TRUE(::CreateDirectoryW(media_.c_str(), nullptr));
        webview_->AddWebResourceRequestedFilter(L"https://media.local/*", webview::WebResourceContext::All);
        webview_->AddWebResourceRequested(&MediaBrowser::OnResource, this);
        LoadTestPage();
        // What the host's mapFolder does for the page: the folder gets key 1, the page its base URL.
        folders_[L"1"] = media_;
    }

    static void OnResource(void* context, webview::WebView&, webview::WebResourceRequestedArgs& args) {
        auto* self = static_cast<MediaBrowser*>(context);
        SeenRequest seen;
        seen.uri = args.request.uri;
        webview::GetHeader(args.request, L"Range", &seen.range);
        EXPECT_EQ(ServeMediaRequest(self->folders_, L"media.local", self->environment_.get(), &args), S_OK);
        seen.status = args.response ? args.response->statusCode : 0;
        self->requests_.push_back(seen);
    }

    std::vector<SeenRequest> RequestsFor(const std::wstring& name) const {
        std::vector<SeenRequest> found;
        for (const SeenRequest& r : requests_)
            if (r.uri == L"https://media.local/1/" + name) found.push_back(r);
        return found;
    }

    std::wstring media_;
    MediaFolders folders_;
    std::vector<SeenRequest> requests_;
};

TEST_F(MediaBrowser, AudioPlaysAndSeeksToTheMiddleAndNearTheEndThroughRanges) {
    ASSERT_TRUE(dj::test::WriteFileBytes(media_ + L"\\tone.wav", ToneWave(60)));
    // A muted video element may play without a user gesture; it plays a sound file as well.
    EXPECT_EQ(
        EvalInPage(L"window.tone = document.createElement('video'); tone.muted = true; tone.preload = 'auto';"
                   L"document.body.appendChild(tone);"
                   L"new Promise((resolve) => {"
                   L"  tone.onerror = () => resolve('error ' + (tone.error && tone.error.code));"
                   L"  tone.onloadedmetadata = () => resolve('duration ' + tone.duration.toFixed(1));"
                   L"  tone.src = 'https://media.local/1/tone.wav';"
                   L"})",
                   30000),
        L"duration 60.0");
    const std::wstring seekAndPlay =
        L"(target) => new Promise((resolve) => {"
        L"  tone.onerror = () => resolve('error ' + (tone.error && tone.error.code));"
        L"  tone.onseeked = () => {"
        L"    const at = tone.currentTime;"
        L"    tone.ontimeupdate = () => { if (tone.currentTime >= target + 0.5) {"
        L"      tone.ontimeupdate = null; tone.pause(); resolve('seeked ' + at.toFixed(2) + ' played'); } };"
        L"    tone.play().catch((e) => resolve('play failed ' + e));"
        L"  };"
        L"  tone.currentTime = target;"
        L"})";
    EXPECT_EQ(EvalInPage(L"(" + seekAndPlay + L")(30)", 60000), L"seeked 30.00 played");
    EXPECT_EQ(EvalInPage(L"(" + seekAndPlay + L")(57.5)", 60000), L"seeked 57.50 played");
    EXPECT_EQ(EvalInPage(L"new Promise((resolve) => {"
                         L"  tone.onended = () => resolve('ended ' + tone.currentTime.toFixed(1));"
                         L"  tone.play();"
                         L"})",
                         60000),
              L"ended 60.0");

    // Every request of the element was a range, answered with 206; seeking read from the middle and the end.
    const auto seen = RequestsFor(L"tone.wav");
    ASSERT_FALSE(seen.empty());
    bool middle = false, end = false;
    for (const SeenRequest& r : seen) {
        EXPECT_EQ(r.range.rfind(L"bytes=", 0), 0u) << r.range;
        EXPECT_EQ(r.status, 206) << r.range;
        unsigned long long first = 0;
        if (swscanf(r.range.c_str(), L"bytes=%llu-", &first) != 1) continue;
        // 30 s is byte 5292044; 57.5 s is byte 10143044 of 10584044.
        if (first >= 4194304 && first <= 5292044) middle = true;
        if (first >= 9437184 && first <= 10143044) end = true;
    }
    EXPECT_TRUE(middle);
    EXPECT_TRUE(end);
}

TEST_F(MediaBrowser, PictureWithAChineseNameIsShown) {
    ASSERT_TRUE(
        dj::test::WriteFileBytes(media_ + L"\\\x4F60\x597D.bmp", SolidBitmap(6, 4, 0x12, 0xA0, 0x34)));
    // Drawn into a canvas and read back: the answer allows any origin, so the canvas may be read.
    EXPECT_EQ(
        EvalInPage(
            L"new Promise((resolve) => {"
            L"  const img = new Image(); img.crossOrigin = 'anonymous';"
            L"  img.onerror = () => resolve('error');"
            L"  img.onload = () => {"
            L"    const c = document.createElement('canvas'); c.width = 6; c.height = 4;"
            L"    const g = c.getContext('2d'); g.drawImage(img, 0, 0);"
            L"    const p = g.getImageData(3, 2, 1, 1).data;"
            L"    document.body.appendChild(img);"
            L"    resolve(img.naturalWidth + 'x' + img.naturalHeight + ' ' + p[0] + ',' + p[1] + ',' + p[2]);"
            L"  };"
            L"  img.src = 'https://media.local/1/' + encodeURIComponent('\x4F60\x597D') + '.bmp';"
            L"})"),
        L"6x4 18,160,52");
    const auto seen = RequestsFor(L"%E4%BD%A0%E5%A5%BD.bmp");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().status, 200);
    // A refused name fails in the page as a missing one does.
    EXPECT_EQ(
        EvalInPage(L"fetch('https://media.local/1/%2E%2E%5Csecret.txt').then(async (r) => r.status + ':' + "
                   L"await r.text())"),
        L"404:not found");
}

TEST_F(MediaBrowser, HundredMebibyteFileInRangesAndLargeFilesWholeArriveIntact) {
    constexpr std::uint64_t kHundred = 100ull << 20;
    const std::uint32_t hundredHash = WriteLargeFile(media_ + L"\\large.webm", kHundred);
    // As a reader asks for it: an open range from where the last answer ended, 4 MiB each.
    EXPECT_EQ(EvalInPage(std::wstring(kPageHash) +
                             L"(async () => { let h = 2166136261, next = 0, n = 0;"
                             L"  while (n < 40) {"
                             L"    const r = await fetch('https://media.local/1/large.webm',"
                             L"                          { headers: { Range: 'bytes=' + next + '-' } });"
                             L"    if (r.status === 416) break;"
                             L"    if (r.status !== 206) return 'status ' + r.status;"
                             L"    const bytes = new Uint8Array(await r.arrayBuffer());"
                             L"    h = fnv(bytes, h); next += bytes.length; n++;"
                             L"  }"
                             L"  return n + ' ' + next + ' ' + h; })()",
                         120000),
              L"25 " + std::to_wstring(kHundred) + L" " + std::to_wstring(hundredHash));

    // Whole files stream through the layer a piece at a time: one above the in-memory size...
    const std::uint32_t fortyHash = WriteLargeFile(media_ + L"\\forty.mp4", 40ull << 20);
    EXPECT_EQ(
        EvalInPage(
            std::wstring(kPageHash) +
                L"fetch('https://media.local/1/forty.mp4').then(async (r) => {"
                L"  const bytes = new Uint8Array(await r.arrayBuffer());"
                L"  return r.status + ' ' + r.headers.get('content-length') + ' ' + bytes.length + ' ' +"
                L"         fnv(bytes, 2166136261); })",
            120000),
        L"200 41943040 41943040 " + std::to_wstring(fortyHash));
    // ...while 100 MiB in one answer is more than the browser takes in one protocol command: that request
    // fails in the page, and the browser and the page go on.
    EXPECT_EQ(EvalInPage(L"fetch('https://media.local/1/large.webm').then((r) => 'status ' + r.status,"
                         L"                                               () => 'failed')",
                         60000),
              L"failed");
    EXPECT_EQ(EvalInPage(L"fetch('https://media.local/1/large.webm', { headers: { Range: 'bytes=5-9' } })"
                         L".then(async (r) => r.status + ' ' + (await r.arrayBuffer()).byteLength)"),
              L"206 5");
}

}  // namespace
}  // namespace dj::media
