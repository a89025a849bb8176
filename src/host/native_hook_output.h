#pragma once
// How the hook hands an answer to its caller's buffer. An answer is never cut: cut JSON is unreadable for
// the page, which would then show nothing at all. Pure, so the boundaries are checked without Windows.
#include <string_view>

namespace dj {

// Answered instead of a text that does not fit the caller's buffer.
inline constexpr std::wstring_view kHookTooLargeAnswer =
    L"{\"ok\":false,\"errorCode\":\"too_large\",\"message\":\"结果过长，超出输出缓冲区\"}";
// The shortest valid failure, for buffers too small even for the answer above.
inline constexpr std::wstring_view kHookBareFailure = L"{\"ok\":false}";

// Copies answer into out (capacity units, terminator included) and returns the exit code to report: the
// given one when the answer fits, 2 when a failure had to stand in for it. With no buffer (null or
// capacity 0 or less) nothing is written and the given code is returned. A buffer too small for any valid
// answer receives an empty text.
int CopyHookAnswer(std::wstring_view answer, int exitCode, wchar_t* out, int capacity);

}  // namespace dj
