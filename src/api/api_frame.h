#pragma once
// Frames of the local API: a 4-byte little-endian body length, then the UTF-8 body. Both calls work on
// blocking pipe handles and return only when the whole frame has moved or the pipe failed.
#include <windows.h>

#include <string>
#include <string_view>

#include "api/api_envelope.h"

namespace dj {

// Refuses (false, nothing written) a body longer than kMaxFrameBody.
bool WriteFrame(HANDLE pipe, std::string_view text);
// False on a failed or empty read, and on an announced length above kMaxFrameBody, which is refused before
// any of the body is read. On false, text holds whatever was read and is to be discarded.
bool ReadFrame(HANDLE pipe, std::string& text);

}  // namespace dj
