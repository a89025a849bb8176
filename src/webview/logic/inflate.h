#pragma once
// Inflates a zlib stream (RFC 1950 around RFC 1951 deflate). Long runs of repeated bytes, which a page's
// flat backgrounds give, are copied a word at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dj::webview {

// Called with each line of the output in order (index from 0); false stops the inflation.
using LineHandler = bool (*)(void* context, const std::uint8_t* line, std::size_t index);

// Inflates a stream that holds exactly `lines` lines of lineBytes bytes each, as a PNG's image data does,
// handing each line on once it is complete: only the last 32 KiB of the output and a line or two are kept,
// in `window` (kept by the caller from one stream to the next). False when the stream is damaged, uses a
// preset dictionary, does not hold exactly that many bytes, or the handler said stop. The Adler-32 check
// at the end is not verified.
bool InflateZlibLines(const std::uint8_t* data, std::size_t size, std::size_t lineBytes, std::size_t lines,
                      LineHandler handler, void* context, std::vector<std::uint8_t>& window);

}  // namespace dj::webview
