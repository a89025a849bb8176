#include "webview/frame_decoder.h"

#include <windows.h>
#include <wincodec.h>

#include "webview/com_ref.h"

namespace dj::webview {

struct FrameDecoder::Factory {
    ComRef<IWICImagingFactory> wic;
};

FrameDecoder::FrameDecoder() : factory_(std::make_unique<Factory>()) {
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory_->wic.Put()));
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
    if (FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())))
        return nullptr;
    ComRef<IWICBitmapFrameDecode> source;
    if (FAILED(decoder->GetFrame(0, source.Put()))) return nullptr;
    ComRef<IWICBitmapSource> converted;
    if (FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, source.Get(), converted.Put()))) return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(converted->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    auto frame = std::make_shared<Frame>();
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    frame->pixels.resize(static_cast<size_t>(width) * height);
    if (FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(frame->pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(frame->pixels.data()))))
        return nullptr;
    return frame;
}

}  // namespace dj::webview
