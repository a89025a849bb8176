/*
 * Moves length-prefixed messages over a pipe handle. WriteFrame and ReadFrame handle the header
 * and the size limit, while WriteAll and ReadAll repeat the system call until every byte has
 * moved, since one call may transfer less than asked.
 */
#include "api/api_frame.h"

#include <algorithm>
#include <cstdint>

namespace dj {

namespace {

// A write that fails or moves nothing ends the frame: a pipe that accepts no bytes would otherwise spin.
bool WriteAll(HANDLE pipe, const char* data, size_t size) {
    while (size > 0) {
        // The cap keeps the size within a DWORD, so the cast loses nothing.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, kMaxFrameBody));
        DWORD written = 0;
        if (!::WriteFile(pipe, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

bool ReadAll(HANDLE pipe, char* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, kMaxFrameBody));
        DWORD read = 0;
        // Zero bytes before the end means that the frame is incomplete, so it counts as failure.
        if (!::ReadFile(pipe, data, chunk, &read, nullptr) || read == 0) return false;
        data += read;
        size -= read;
    }
    return true;
}

}  // namespace

// A length of 258 (0x0102) becomes the bytes 02 01 00 00, whatever the machine's own byte order.
std::array<char, kFrameHeaderBytes> EncodeFrameHeader(uint32_t length) {
    return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
            static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

// Takes unsigned bytes because a signed char of 0x80 or more would spread its sign into the higher
// bits.
uint32_t DecodeFrameHeader(const unsigned char (&header)[kFrameHeaderBytes]) {
    return uint32_t{header[0]} | (uint32_t{header[1]} << 8) | (uint32_t{header[2]} << 16) |
           (uint32_t{header[3]} << 24);
}

bool WriteFrame(HANDLE pipe, std::string_view text) {
    if (text.size() > kMaxFrameBody) return false;
    const auto header = EncodeFrameHeader(static_cast<uint32_t>(text.size()));
    return WriteAll(pipe, header.data(), header.size()) && WriteAll(pipe, text.data(), text.size());
}

bool ReadFrame(HANDLE pipe, std::string& text) {
    text.clear();
    unsigned char header[kFrameHeaderBytes] = {};
    if (!ReadAll(pipe, reinterpret_cast<char*>(header), sizeof header)) return false;
    const uint32_t length = DecodeFrameHeader(header);
    // Refused before reading the body, so an oversized announcement costs neither memory nor waiting.
    if (length > kMaxFrameBody) return false;
    // A length of 0 is valid: ReadAll has nothing to do and the result is true with empty text.
    text.resize(length);
    return ReadAll(pipe, text.data(), length);
}

}  // namespace dj
