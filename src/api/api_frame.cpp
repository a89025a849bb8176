#include "api/api_frame.h"

#include <algorithm>
#include <cstdint>

namespace dj {

namespace {

// A write that fails or moves nothing ends the frame: a pipe that accepts no bytes would otherwise spin.
bool WriteAll(HANDLE pipe, const char* data, size_t size) {
    while (size > 0) {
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
        if (!::ReadFile(pipe, data, chunk, &read, nullptr) || read == 0) return false;
        data += read;
        size -= read;
    }
    return true;
}

}  // namespace

bool WriteFrame(HANDLE pipe, std::string_view text) {
    if (text.size() > kMaxFrameBody) return false;
    const uint32_t length = static_cast<uint32_t>(text.size());
    const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                            static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
    return WriteAll(pipe, header, sizeof header) && WriteAll(pipe, text.data(), text.size());
}

bool ReadFrame(HANDLE pipe, std::string& text) {
    text.clear();
    unsigned char header[4] = {};
    if (!ReadAll(pipe, reinterpret_cast<char*>(header), sizeof header)) return false;
    const uint32_t length = uint32_t{header[0]} | (uint32_t{header[1]} << 8) | (uint32_t{header[2]} << 16) |
                            (uint32_t{header[3]} << 24);
    // Refused before reading the body, so an oversized announcement costs neither memory nor waiting.
    if (length > kMaxFrameBody) return false;
    text.resize(length);
    return ReadAll(pipe, text.data(), length);
}

}  // namespace dj
