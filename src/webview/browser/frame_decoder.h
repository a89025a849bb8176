#pragma once
// Turns the browser's PNG (or JPEG) pictures into frames: the PNGs Chromium writes with a decoder of our
// own (much quicker under Wine), anything else with the platform's imaging component (WIC). One decoder
// per thread: it holds that thread's COM objects.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webview/frame.h"

namespace dj::webview {

// The pixels of a frame that has been let go, kept for the next frame of the same size: under Wine a fresh
// 2 MiB buffer (mapped, faulted in, zeroed) and its release cost as much as decoding the picture into it.
// One is enough: the view holds one frame while the next is decoded. Frames are let go on any thread.
class SparePixels {
  public:
    // The kept pixels when they are of this count, else empty.
    std::vector<std::uint32_t> Take(size_t count);
    void Keep(std::vector<std::uint32_t>& pixels);
    // Lets the kept pixels go: while the page shows no change they are only memory held.
    void Trim();

  private:
    std::mutex mutex_;
    std::vector<std::uint32_t> pixels_;
};

class FrameDecoder {
  public:
    // The calling thread must have COM initialised.
    explicit FrameDecoder(std::shared_ptr<SparePixels> spare = std::make_shared<SparePixels>());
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
