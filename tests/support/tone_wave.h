#pragma once
// Sound files for the media tests: a sine tone as a PCM WAV file, made in memory.
#include <cstdint>
#include <string>

namespace dj::test {

// seconds of 16-bit PCM at rate frames a second, every channel carrying the same sample: amplitude times the
// sine of the frame number times step. The 44-byte header is followed by rate * channels * 2 bytes a second.
std::string ToneWave(std::uint32_t rate, std::uint16_t channels, int seconds, double amplitude, double step);

}  // namespace dj::test
