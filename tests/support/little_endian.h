#pragma once
// Little-endian fields of the file headers the media tests build in memory (WAV, BMP).
#include <cstdint>
#include <string>

namespace dj::test {

inline void AppendLe16(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

inline void AppendLe32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace dj::test
