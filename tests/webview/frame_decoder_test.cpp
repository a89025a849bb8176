// Pictures in the pixel formats a PNG comes in (RGB, RGBA, BGRA) decode to the same BGRA frame.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "webview/browser/frame_decoder.h"
#include "webview/com_ref.h"

namespace dj::webview {
namespace {

// A 3 x 2 picture: red, green, blue / white, black, a grey of 0x10, 0x20, 0x30.
const std::uint32_t kExpected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF102030};

// Writes the kExpected picture as a PNG in memory and returns its bytes. The result is empty if a
// step of the set-up or the writing fails, or if the encoder won't take the format. COM must be
// initialised on the calling thread.
std::string EncodePng(const WICPixelFormatGUID& format, int bytesPerPixel, bool blueFirst) {
    ComRef<IWICImagingFactory> wic;
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(wic.Put()));
    ComRef<IStream> stream = ComRef<IStream>::Adopt(::SHCreateMemStream(nullptr, 0));
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    if (!wic || !stream || FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.Put(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(3, 2)))
        return {};
    // SetPixelFormat writes back the format the encoder will really use. If that differs, the rows
    // laid out below would be read wrongly, so the case is given up.
    WICPixelFormatGUID wanted = format;
    if (FAILED(frame->SetPixelFormat(&wanted)) || wanted != format) return {};
    const auto pixelBytes = static_cast<UINT>(bytesPerPixel);
    // Rounds a row up to a multiple of 4 bytes: 3 pixels of 3 bytes are 9 and become 12, 3 pixels
    // of 4 bytes stay 12.
    const UINT stride = (3 * pixelBytes + 3) & ~3u;
    std::vector<BYTE> rows(stride * 2);
    for (UINT i = 0; i < 6; ++i) {
        // Pixel 4 is row 1, column 1: with 3 bytes a pixel it starts at 12 + 3 = 15.
        BYTE* p = rows.data() + (i / 3) * stride + (i % 3) * pixelBytes;
        const BYTE r = (kExpected[i] >> 16) & 0xFF, g = (kExpected[i] >> 8) & 0xFF, b = kExpected[i] & 0xFF;
        p[0] = blueFirst ? b : r;
        p[1] = g;
        p[2] = blueFirst ? r : b;
        if (bytesPerPixel == 4) p[3] = 0xFF;
    }
    // The frame has to be committed before the encoder, which then finishes the file in the
    // stream.
    if (FAILED(frame->WritePixels(2, stride, static_cast<UINT>(rows.size()), rows.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    // Writing left the position behind the data; without going back to the start Read would not
    // return the picture.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

TEST(WebViewFrameDecoder, EveryPngPixelFormatGivesTheSameFrame) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner block destroys the decoder before CoUninitialize, so that what it holds of COM
        // is released in time.
        FrameDecoder decoder;
        const struct {
            const char* name;
            WICPixelFormatGUID format;
            int bytes;
            bool blueFirst;
        } cases[] = {
            {"24bpp BGR", GUID_WICPixelFormat24bppBGR, 3, true},
            {"32bpp BGRA", GUID_WICPixelFormat32bppBGRA, 4, true},
            {"32bpp RGBA", GUID_WICPixelFormat32bppRGBA, 4, false},
        };
        // Counts the formats really tried. Since a format may be skipped, the check for at least 2
        // below keeps the test from passing without having compared anything.
        int encoded = 0;
        for (const auto& c : cases) {
            const std::string png = EncodePng(c.format, c.bytes, c.blueFirst);
            if (png.empty()) continue;  // an encoder without this format: nothing to decode
            ++encoded;
            const auto frame = decoder.Decode(png);
            ASSERT_TRUE(frame) << c.name;
            ASSERT_EQ(frame->width, 3) << c.name;
            ASSERT_EQ(frame->height, 2) << c.name;
            // Only the colours are compared; the alpha byte is forced to 0xFF, so a frame from a
            // picture without alpha may leave it at any value.
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(frame->pixels[i] | 0xFF000000u, kExpected[i]) << c.name << " pixel " << i;
        }
        EXPECT_GE(encoded, 2);
        // Bytes that are no picture, and no bytes at all, give null.
        EXPECT_EQ(decoder.Decode("not a picture"), nullptr);
        EXPECT_EQ(decoder.Decode(""), nullptr);
    }
    ::CoUninitialize();
}

}  // namespace
}  // namespace dj::webview
