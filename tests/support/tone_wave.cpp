#include "support/tone_wave.h"

#include <cmath>

namespace dj::test {

std::string ToneWave(std::uint32_t rate, std::uint16_t channels, int seconds, double amplitude, double step) {
    const std::uint32_t frames = rate * static_cast<std::uint32_t>(seconds);
    const std::uint32_t frameBytes = std::uint32_t{channels} * 2;
    std::string wave = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wave += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::uint16_t v) {
        wave += static_cast<char>(v & 0xFF);
        wave += static_cast<char>(v >> 8);
    };
    put32(36 + frames * frameBytes);
    wave += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(channels);
    put32(rate);
    put32(rate * frameBytes);  // bytes a second
    put16(static_cast<std::uint16_t>(frameBytes));
    put16(16);  // bits a sample
    wave += "data";
    put32(frames * frameBytes);
    wave.reserve(wave.size() + frames * frameBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(amplitude * std::sin(i * step)));
        for (std::uint16_t c = 0; c < channels; ++c) put16(sample);
    }
    return wave;
}

}  // namespace dj::test
