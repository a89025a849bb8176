#include "webview/browser/frame_decoder.h"

#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "webview/com_ref.h"
#include "webview/logic/png_decoder.h"

namespace dj::webview {

namespace {

std::shared_ptr<Frame> NewFrame(const std::shared_ptr<SparePixels>& spare, int width, int height) {
    auto* frame = new Frame();
    frame->width = width;
    frame->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    frame->pixels = spare->Take(count);
    if (frame->pixels.size() != count) frame->pixels.resize(count);
    return std::shared_ptr<Frame>(frame, [weak = std::weak_ptr<SparePixels>(spare)](Frame* done) {
        if (auto keep = weak.lock()) keep->Keep(done->pixels);
        delete done;
    });
}

// The band of rows in which two frames of one size differ; an empty band when they are the same.
void MarkChangedRows(Frame& frame, const Frame& before) {
    const size_t width = static_cast<size_t>(frame.width);
    const auto rowDiffers = [&](int y) {
        const size_t at = static_cast<size_t>(y) * width;
        return std::memcmp(frame.pixels.data() + at, before.pixels.data() + at, width * 4) != 0;
    };
    int top = 0, bottom = frame.height;
    while (top < bottom && !rowDiffers(top)) ++top;
    while (bottom > top && !rowDiffers(bottom - 1)) --bottom;
    frame.base = before.serial;
    frame.changedTop = top;
    frame.changedBottom = bottom;
}

}  // namespace

std::vector<std::uint32_t> SparePixels::Take(size_t count) {
    std::vector<std::uint32_t> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_.size() == count) taken.swap(pixels_);
    return taken;
}

void SparePixels::Keep(std::vector<std::uint32_t>& pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    pixels_.swap(pixels);  // what was kept before goes with the frame
}

void SparePixels::Trim() {
    std::vector<std::uint32_t> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(pixels_);
}

struct FrameDecoder::Factory {
    PngDecoder png;
    std::shared_ptr<SparePixels> spare;
    // The frame decoded before, to tell what changed, while someone still holds it: a screenshot that
    // the view did not take would otherwise keep a whole frame's memory here.
    std::weak_ptr<const Frame> last;
    std::uint64_t serial = 0;
    // Made on the first picture that the PNG decoder refuses: most runs never need it.
    ComRef<IWICImagingFactory> wic;
    bool wicTried = false;
};

FrameDecoder::FrameDecoder(std::shared_ptr<SparePixels> spare) : factory_(std::make_unique<Factory>()) {
    factory_->spare = std::move(spare);
}

FrameDecoder::~FrameDecoder() = default;

std::shared_ptr<const Frame> FrameDecoder::Decode(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return nullptr;
    std::shared_ptr<Frame> frame;
    if (const auto size = PngDecoder::ReadSize(bytes)) {
        frame = NewFrame(factory_->spare, size->width, size->height);
        if (!factory_->png.Decode(bytes, frame->pixels.data(), static_cast<size_t>(size->width)))
            frame.reset();
    }
    if (!frame) frame = DecodeWithWic(bytes);
    if (!frame) return nullptr;
    frame->serial = ++factory_->serial;
    frame->changedBottom = frame->height;
    const std::shared_ptr<const Frame> before = factory_->last.lock();
    if (before && before->width == frame->width && before->height == frame->height)
        MarkChangedRows(*frame, *before);
    factory_->last = frame;
    return frame;
}

std::shared_ptr<Frame> FrameDecoder::DecodeWithWic(const std::string& bytes) {
    if (!factory_->wicTried) {
        factory_->wicTried = true;
        ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(factory_->wic.Put()));
    }
    IWICImagingFactory* wic = factory_->wic.Get();
    if (!wic) return nullptr;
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

    // Chromium's PNGs do not come here (see Decode): the platform's general converter serves what does.
    // Through the factory, not WICConvertBitmapSource: an import of that function would load the imaging
    // component (and what it needs: about 1 MiB under Wine) into every process at its start.
    ComRef<IWICFormatConverter> converter;
    if (FAILED(wic->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, width * 4, targetBytes, target)))
        return nullptr;
    return frame;
}

}  // namespace dj::webview
