#include "webview/browser/frame_decoder.h"

#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <vector>

#include "webview/com_ref.h"

namespace dj::webview {

struct FrameDecoder::Factory {
    ComRef<IWICImagingFactory> wic;
};

FrameDecoder::FrameDecoder() : factory_(std::make_unique<Factory>()) {
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_PPV_ARGS(factory_->wic.Put()));
}

FrameDecoder::~FrameDecoder() = default;

std::shared_ptr<const Frame> FrameDecoder::Decode(const std::string& bytes) {
    IWICImagingFactory* wic = factory_->wic.Get();
    if (!wic || bytes.empty() || bytes.size() > 0x7FFFFFFF) return nullptr;
    ComRef<IWICStream> stream;
    if (FAILED(wic->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                            static_cast<DWORD>(bytes.size()))))
        return nullptr;
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                            decoder.Put())))
        return nullptr;
    ComRef<IWICBitmapFrameDecode> source;
    if (FAILED(decoder->GetFrame(0, source.Put()))) return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return nullptr;
    auto frame = std::make_shared<Frame>();
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    frame->pixels.resize(static_cast<size_t>(width) * height);
    BYTE* target = reinterpret_cast<BYTE*>(frame->pixels.data());
    const UINT targetBytes = static_cast<UINT>(frame->pixels.size() * 4);

    // The browser's pictures are RGB or RGBA; turning those into BGRA here is much quicker than the
    // platform's general converter.
    WICPixelFormatGUID format{};
    source->GetPixelFormat(&format);
    if (format == GUID_WICPixelFormat32bppRGBA || format == GUID_WICPixelFormat32bppBGRA) {
        if (FAILED(source->CopyPixels(nullptr, width * 4, targetBytes, target))) return nullptr;
        if (format == GUID_WICPixelFormat32bppRGBA) {
            for (std::uint32_t& pixel : frame->pixels)
                pixel = (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
        }
        return frame;
    }
    if (format == GUID_WICPixelFormat24bppRGB || format == GUID_WICPixelFormat24bppBGR) {
        const UINT stride = (width * 3 + 3) & ~3u;
        std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
        if (FAILED(source->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data())))
            return nullptr;
        const bool rgb = format == GUID_WICPixelFormat24bppRGB;
        for (UINT y = 0; y < height; ++y) {
            const BYTE* in = rows.data() + static_cast<size_t>(y) * stride;
            std::uint32_t* out = frame->pixels.data() + static_cast<size_t>(y) * width;
            for (UINT x = 0; x < width; ++x, in += 3) {
                const std::uint32_t r = rgb ? in[0] : in[2], g = in[1], b = rgb ? in[2] : in[0];
                out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
        return frame;
    }
    ComRef<IWICBitmapSource> converted;
    if (FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, source.Get(), converted.Put())))
        return nullptr;
    if (FAILED(converted->CopyPixels(nullptr, width * 4, targetBytes, target))) return nullptr;
    return frame;
}

}  // namespace dj::webview
