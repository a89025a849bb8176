/*
 * Builds a WAV file in one string, with the header's sizes worked out from the frame count before
 * the samples follow.
 */
#include "support/tone_wave.h"

#include <cmath>

#include "support/little_endian.h"

namespace dj::test {

std::string ToneWave(std::uint32_t rate, std::uint16_t channels, int seconds, double amplitude, double step) {
    const std::uint32_t frames = rate * static_cast<std::uint32_t>(seconds);
    const std::uint32_t frameBytes = std::uint32_t{channels} * 2;
    std::string wave = "RIFF";
    // This size counts what comes after it: 36 header bytes plus the samples. One second of mono
    // at 8000 gives 16036.
    AppendLe32(wave, 36 + frames * frameBytes);
    wave += "WAVEfmt ";
    AppendLe32(wave, 16);
    AppendLe16(wave, 1);  // PCM
    AppendLe16(wave, channels);
    AppendLe32(wave, rate);
    AppendLe32(wave, rate * frameBytes);  // bytes a second
    AppendLe16(wave, static_cast<std::uint16_t>(frameBytes));
    AppendLe16(wave, 16);  // bits a sample
    wave += "data";
    AppendLe32(wave, frames * frameBytes);
    wave.reserve(wave.size() + frames * frameBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The signed step keeps negative samples' bits, so -1 becomes 0xFFFF. The amplitude must
        // fit 16 signed bits.
        const auto sample =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(amplitude * std::sin(i * step)));
        for (std::uint16_t c = 0; c < channels; ++c) AppendLe16(wave, sample);
    }
    return wave;
}

}  // namespace dj::test
