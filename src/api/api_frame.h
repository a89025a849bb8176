#pragma once
// Frames of the local API: a 4-byte little-endian body length, then the UTF-8 body. The header codec is
// shared with the server's overlapped I/O; WriteFrame and ReadFrame work on blocking pipe handles and
// return only when the whole frame has moved or the pipe failed.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/api_envelope.h"

namespace dj {

inline constexpr size_t kFrameHeaderBytes = 4;
std::array<char, kFrameHeaderBytes> EncodeFrameHeader(uint32_t bodyLength);
uint32_t DecodeFrameHeader(const unsigned char (&header)[kFrameHeaderBytes]);

// Refuses (false, nothing written) a body longer than kMaxFrameBody.
bool WriteFrame(HANDLE pipe, std::string_view text);
// False on a failed or empty read, and on an announced length above kMaxFrameBody, which is refused before
// any of the body is read. On false, text holds whatever was read and is to be discarded.
bool ReadFrame(HANDLE pipe, std::string& text);

}  // namespace dj
