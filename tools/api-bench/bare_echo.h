#pragma once
// The yardstick of the benchmark: the same connection pattern as the API (one connection, one request
// frame, one response frame) on a plain named pipe, with no parsing, no security and no handler.
#include <string>

namespace dj::bench {

// Serves pipeName until stopping is signalled: reads a frame and answers responseBytes bytes.
int RunBareEchoServer(const std::wstring& pipeName, size_t responseBytes);

// One round trip of the bare client; false when it failed.
bool BareEchoRoundTrip(const std::wstring& pipeName, const std::string& request, std::string& response);

}  // namespace dj::bench
