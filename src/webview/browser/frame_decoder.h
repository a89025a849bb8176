#pragma once
// Turns the browser's PNG (or JPEG) pictures into frames: the PNGs Chromium writes with a decoder of our
// own (much quicker under Wine), anything else with the platform's imaging component (WIC). One decoder
// per thread: it holds that thread's COM objects.
#include <memory>
#include <string>

#include "webview/frame.h"

namespace dj::webview {

class FrameDecoder {
  public:
    FrameDecoder();  // the calling thread must have COM initialised
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Null when the bytes are no picture it can read. Each frame tells which rows differ from the frame
    // decoded before it.
    std::shared_ptr<const Frame> Decode(const std::string& bytes);

  private:
    std::shared_ptr<Frame> DecodeWithWic(const std::string& bytes);

    struct Factory;
    std::unique_ptr<Factory> factory_;
};

}  // namespace dj::webview
