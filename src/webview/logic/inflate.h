#pragma once
// Inflates a zlib stream (RFC 1950 around RFC 1951 deflate) of a known decompressed size, as a PNG's image
// data is. Long runs of repeated bytes, which a page's flat backgrounds give, are copied a word at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dj::webview {

// Fills out with exactly expected bytes (its size afterwards may be a little larger: spare room for word
// copies). False when the stream is damaged, uses a preset dictionary, or does not give exactly expected
// bytes. The Adler-32 check at the end is not verified.
bool InflateZlib(const std::uint8_t* data, std::size_t size, std::size_t expected,
                 std::vector<std::uint8_t>& out);

}  // namespace dj::webview
