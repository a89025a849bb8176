#pragma once
// A raw client of the API pipe for tests: it can send anything, half frames and garbage included, and never
// waits without a bound.
#include <windows.h>

#include <cstdint>
#include <string>

#include "api/overlapped_pipe_io.h"
#include "platform/unique_handle.h"

namespace dj::test {

// A pipe name no other test uses: the hint, this process and a counter.
std::wstring UniquePipeName(const wchar_t* hint);

// Little-endian length followed by the body.
std::string Frame(const std::string& body);
std::string LengthOnly(uint32_t announced);

class RawPipeClient {
  public:
    // Connects, retrying while the name is missing or every instance is busy, up to waitMs.
    bool Connect(const std::wstring& pipeName, DWORD waitMs = 5000);
    bool Send(const std::string& bytes);
    // One whole response frame; false when the server closes first or nothing comes within waitMs.
    bool ReceiveFrame(std::string& body, DWORD waitMs = 10000);
    // Everything the server sends until it ends the connection, as a script's read to the end does; false
    // when the connection has not ended within waitMs.
    bool ReadToEnd(std::string& bytes, DWORD waitMs = 10000);
    // True when the server closed the connection (without sending anything more) within waitMs.
    bool SeesClose(DWORD waitMs = 10000);
    void Close() { pipe_.Reset(); }
    HANDLE Handle() const { return pipe_.Get(); }

  private:
    UniqueFile pipe_;
};

// One ordinary exchange: connect, send the frame of requestJson, read the response.
bool ExchangeJson(const std::wstring& pipeName, const std::string& requestJson, std::string& response);

}  // namespace dj::test
