// Pictures in the pixel formats a PNG comes in (RGB, RGBA, BGRA) decode to the same BGRA frame; the
// layer's own PNG decoder gives exactly what the platform's decoder gives, on pictures of the platform's
// encoder (zlib's dynamic codes, every filter) and on a frame that Chromium sent; each frame tells which of
// its rows differ from the frame before.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "webview/browser/frame_decoder.h"
#include "webview/com_ref.h"
#include "webview/logic/png_decoder.h"

namespace dj::webview {
namespace {

// A 3 x 2 picture: red, green, blue / white, black, a grey of 0x10, 0x20, 0x30.
const std::uint32_t kExpected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF102030};

using PixelFunction = std::function<std::uint32_t(int x, int y)>;  // 0xAARRGGBB

// Returns an empty string when a step fails, so a caller can tell an encoder without this format
// from a picture. COM must already be initialised on the thread. bytesPerPixel and blueFirst have
// to agree with format, since the rows are laid out from them. The default pixel function indexes
// six values as y * 3 + x, so it fits the default size of 3 x 2 and no larger one.
std::string EncodePng(
    const WICPixelFormatGUID& format, int bytesPerPixel, bool blueFirst, UINT width = 3, UINT height = 2,
    const PixelFunction& pixel = [](int x, int y) { return kExpected[y * 3 + x]; },
    const GUID& container = GUID_ContainerFormatPng) {
    ComRef<IWICImagingFactory> wic;
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(wic.Put()));
    // SHCreateMemStream hands over a reference that the caller owns, so it is adopted rather than
    // counted once more.
    ComRef<IStream> stream = ComRef<IStream>::Adopt(::SHCreateMemStream(nullptr, 0));
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    // The order matters to WIC: the encoder is initialised before it makes a frame, and the frame
    // before it takes a size. The || chain stops at the first failure, so no later call runs on a
    // null object.
    if (!wic || !stream || FAILED(wic->CreateEncoder(container, nullptr, encoder.Put())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.Put(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height)))
        return {};
    // SetPixelFormat writes back the nearest format that the encoder supports. With another format
    // than the one asked for, the rows built below would have the wrong layout, so that counts as
    // a failure.
    WICPixelFormatGUID wanted = format;
    if (FAILED(frame->SetPixelFormat(&wanted)) || wanted != format) return {};
    const auto pixelBytes = static_cast<UINT>(bytesPerPixel);
    // Rows are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, and (9 + 3) & ~3
    // gives 12.
    const UINT stride = (width * pixelBytes + 3) & ~3u;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
    for (UINT i = 0; i < width * height; ++i) {
        BYTE* p = rows.data() + (i / width) * stride + (i % width) * pixelBytes;
        const std::uint32_t v = pixel(static_cast<int>(i % width), static_cast<int>(i / width));
        const BYTE r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        p[0] = blueFirst ? b : r;
        p[1] = g;
        p[2] = blueFirst ? r : b;
        // In a 32bpp BGR picture this fourth byte is unused padding; in BGRA and RGBA it is the
        // alpha.
        if (bytesPerPixel == 4) p[3] = static_cast<BYTE>(v >> 24);
    }
    // The frame is committed before the encoder; the stream holds a complete picture after both.
    if (FAILED(frame->WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    // Writing left the stream's position behind the picture, so the size comes from Stat, and the
    // position goes back to the start before the read.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// Pictures that only the platform reads (a bitmap file) take the platform's road, its converter too.
TEST(WebViewFrameDecoder, EveryPixelFormatGivesTheSameFrame) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner scope makes the decoder release its objects before CoUninitialize runs.
        FrameDecoder decoder;
        const struct {
            const char* name;
            WICPixelFormatGUID format;
            int bytes;
            bool blueFirst;
            GUID container = GUID_ContainerFormatPng;
        } cases[] = {
            {"24bpp BGR", GUID_WICPixelFormat24bppBGR, 3, true},
            {"32bpp BGRA", GUID_WICPixelFormat32bppBGRA, 4, true},
            {"32bpp RGBA", GUID_WICPixelFormat32bppRGBA, 4, false},
            {"bitmap file, 24bpp BGR", GUID_WICPixelFormat24bppBGR, 3, true, GUID_ContainerFormatBmp},
            {"bitmap file, 32bpp BGR", GUID_WICPixelFormat32bppBGR, 4, true, GUID_ContainerFormatBmp},
        };
        // Counts the formats that were really tested. The check after the loop allows one of the
        // five to be skipped, so the test can't pass by skipping them all.
        int encoded = 0;
        for (const auto& c : cases) {
            const std::string png = EncodePng(
                c.format, c.bytes, c.blueFirst, 3, 2, [](int x, int y) { return kExpected[y * 3 + x]; },
                c.container);
            if (png.empty()) continue;  // an encoder without this format: nothing to decode
            ++encoded;
            const auto frame = decoder.Decode(png);
            ASSERT_TRUE(frame) << c.name;
            ASSERT_EQ(frame->width, 3) << c.name;
            ASSERT_EQ(frame->height, 2) << c.name;
            // The alpha is forced to opaque before comparing, because a source without alpha may
            // leave anything in that byte. All six expected values are opaque, so this loop
            // compares the colours and leaves alpha unchecked.
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(frame->pixels[i] | 0xFF000000u, kExpected[i]) << c.name << " pixel " << i;
        }
        EXPECT_GE(encoded, 4);
        // Input that is no picture, or is empty, has to give a null frame.
        EXPECT_EQ(decoder.Decode("not a picture"), nullptr);
        EXPECT_EQ(decoder.Decode(""), nullptr);
    }
    ::CoUninitialize();
}

// The platform decoder's BGRA pixels of a picture; empty when it cannot read it.
std::vector<std::uint32_t> DecodeWithWic(const std::string& png, UINT& width, UINT& height) {
    ComRef<IWICImagingFactory> wic;
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(wic.Put()));
    // InitializeFromMemory does not copy the bytes: png must outlive the stream, which it does as
    // both end with this call. The const_cast is there for the parameter's type; the stream is
    // just read.
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICBitmapSource> converted;
    if (!wic || FAILED(wic->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.data())),
                                            static_cast<DWORD>(png.size()))) ||
        FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                            decoder.Put())) ||
        FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(frame->GetSize(&width, &height)) ||
        FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.Put())))
        return {};
    // The rows are packed without padding, width * 4 bytes each, so pixel x, y is at y * width +
    // x, the same layout that the own decoder is given for comparison.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    if (FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(pixels.data()))))
        return {};
    return pixels;
}

// A file that can't be opened gives an empty string, which the test reports by the case's name.
// Binary mode matters: a PNG's signature contains a CR LF pair, which text mode would change on
// Windows.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(WebViewFrameDecoder, OwnPngDecoderGivesWhatThePlatformDecoderGives) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // Flat areas, gradients and noise: the encoder picks its filters row by row and its codes by block.
        const PixelFunction page = [](int x, int y) -> std::uint32_t {
            // Tiles of 40 x 16 pixels take turns along both axes: in the top row, x = 0 is flat, x
            // = 40 starts a gradient and x = 80 starts noise.
            if ((x / 40 + y / 16) % 3 == 0) return 0xFFF3F5F9u;
            // The sum runs over from green into red: x = 160, y = 0 gives 480, or 0x1E0, so red is
            // 1 and green 0xE0. It stays below 65536 at the sizes used here, so the alpha remains
            // opaque.
            if ((x / 40 + y / 16) % 3 == 1) return 0xFF000000u | static_cast<std::uint32_t>(x * 3 + y) << 8;
            std::uint32_t h =
                static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 97u;
            h ^= h >> 15;
            // The noise also varies the alpha, which matters in the RGBA case; the 24-bit formats
            // drop it.
            return (h * 0x9E3779B1u) | (static_cast<std::uint32_t>(x + y) << 24);
        };
        // The sizes reach the edges of the filters: one row has no row above to predict from, and
        // one column has no pixel to the left.
        const struct {
            const char* name;
            std::string png;
        } cases[] = {
            {"RGB, 3 x 2", EncodePng(GUID_WICPixelFormat24bppBGR, 3, true)},
            {"RGB page, 301 x 203", EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 301, 203, page)},
            {"RGBA page, 256 x 190", EncodePng(GUID_WICPixelFormat32bppBGRA, 4, true, 256, 190, page)},
            {"RGB page, one row", EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 1000, 1, page)},
            {"RGB page, one column", EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 1, 700, page)},
            {"a frame from Chromium",
             ReadFile(std::string(DJ_TEST_SOURCE_DIR) + "/tests/webview/png_corpus/chromium_frame.png")},
        };
        // One decoder reads all the pictures in turn, so state left over from a picture of another
        // size would show as wrong pixels.
        PngDecoder own;
        for (const auto& c : cases) {
            ASSERT_FALSE(c.png.empty()) << c.name;
            UINT width = 0, height = 0;
            const std::vector<std::uint32_t> expected = DecodeWithWic(c.png, width, height);
            ASSERT_FALSE(expected.empty()) << c.name;
            const auto size = PngDecoder::ReadSize(c.png);
            ASSERT_TRUE(size) << c.name;
            ASSERT_EQ(static_cast<UINT>(size->width), width) << c.name;
            ASSERT_EQ(static_cast<UINT>(size->height), height) << c.name;
            // The buffer is sized from the platform's answer. The size assertions above therefore
            // have to come first: a decoder that read a larger size from the header would write
            // past the end.
            std::vector<std::uint32_t> pixels(expected.size());
            ASSERT_TRUE(own.Decode(c.png, pixels.data(), width)) << c.name;
            // Counts every differing pixel but prints the first three, so a wholly wrong picture
            // does not flood the output.
            size_t wrong = 0;
            for (size_t i = 0; i < pixels.size(); ++i)
                if (pixels[i] != expected[i] && ++wrong <= 3)
                    ADD_FAILURE() << c.name << " pixel " << i << ": " << std::hex << pixels[i] << " not "
                                  << expected[i];
            EXPECT_EQ(wrong, 0u) << c.name;
        }
    }
    ::CoUninitialize();
}

TEST(WebViewFrameDecoder, EachFrameTellsTheRowsThatChanged) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        const auto grey = [](int, int) { return 0xFF808080u; };
        // The box covers the rows from top up to but not including bottom, the same half-open
        // range that changedTop and changedBottom are compared with.
        const auto box = [](int top, int bottom) {
            return PixelFunction([top, bottom](int x, int y) {
                return y >= top && y < bottom && x >= 10 && x < 20 ? 0xFFFF0000u : 0xFF808080u;
            });
        };
        const std::string plain = EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 40, 30, grey);
        const std::string boxed = EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 40, 30, box(5, 9));
        // Going from boxed to moved changes rows 5 to 8, where the old box vanishes, and 20 to 29,
        // where the new one appears. A frame reports one range, so 5 to 30 is expected, with the
        // untouched rows between them included.
        const std::string moved = EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 40, 30, box(20, 30));
        const std::string wider = EncodePng(GUID_WICPixelFormat24bppBGR, 3, true, 41, 30, grey);
        FrameDecoder decoder;
        // comparedWithBefore says whether base must be the serial of the frame before or 0. Equal
        // top and bottom mean that no row changed; the test then accepts any empty range.
        const struct {
            const char* name;
            const std::string& png;
            bool comparedWithBefore;
            int top, bottom;
        } steps[] = {
            {"the first frame: all rows", plain, false, 0, 30}, {"a box appears", boxed, true, 5, 9},
            {"the box moves down", moved, true, 5, 30},         {"the same picture again", moved, true, 0, 0},
            {"another size: all rows", wider, false, 0, 30},
        };
        // Starting at 0 makes the first serial greater than 0, which leaves 0 free to mean that a
        // frame was compared with nothing.
        std::uint64_t before = 0;
        std::shared_ptr<const Frame> shown;  // held, as the view holds the frame on screen
        for (const auto& step : steps) {
            const auto frame = decoder.Decode(step.png);
            ASSERT_TRUE(frame) << step.name;
            EXPECT_GT(frame->serial, before) << step.name;
            EXPECT_EQ(frame->base, step.comparedWithBefore ? before : 0u) << step.name;
            if (step.top < step.bottom) {
                EXPECT_EQ(frame->changedTop, step.top) << step.name;
                EXPECT_EQ(frame->changedBottom, step.bottom) << step.name;
            } else {
                EXPECT_GE(frame->changedTop, frame->changedBottom) << step.name;
            }
            before = frame->serial;
            // Assigned after the decode, so the previous frame is still held while the next one is
            // compared with it. The loop's own frame variable ends with each turn and would not
            // keep it alive.
            shown = frame;
        }
        // A frame nobody holds any more (a screenshot the view did not take) is not kept to compare with.
        shown.reset();
        // This is the picture of the last step again. A comparison would have found no changed
        // row, so a base of 0 and the full range 0 to 30 show that none was made.
        const auto after = decoder.Decode(wider);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->base, 0u);
        EXPECT_EQ(after->changedTop, 0);
        EXPECT_EQ(after->changedBottom, 30);
    }
    ::CoUninitialize();
}

}  // namespace
}  // namespace dj::webview
