#pragma once
// What travels on the local API: the request envelope, the result of one command and the response
// envelope written around it.
#include <cstdint>
#include <string>
#include <string_view>

#include "api/flat_json.h"

namespace dj {

// One request.
struct ApiEnvelope {
    std::string requestId;  // echoed in the response; may be empty
    std::string cmd;        // never empty in a request that parsed
    FlatJsonObject args;    // every member of the request in order, "cmd" and "requestId" included
};

// The outcome of one request.
struct CommandResult {
    bool ok = true;
    std::string code;        // machine-readable, when ok is false
    std::string message;     // human-readable, when ok is false
    std::string data;        // a complete JSON value, copied into the response verbatim
    uint32_t elapsedMs = 0;  // filled by the server
};

// The largest frame body, both directions.
inline constexpr uint32_t kMaxFrameBody = 4194304;

inline constexpr std::string_view kApiNameSuffix = ".Api.v1";
// Stands in for a missing application name in API and pipe names.
inline constexpr std::string_view kDefaultAppName = "Benchkit";
inline constexpr std::string_view kDeskjotterApiName = "Deskjotter.Api.v1";

// Clears the envelope, parses text into args and takes cmd and requestId from it. On failure returns
// false with the parser's message or "missing cmd".
bool ParseApiRequest(std::string_view text, ApiEnvelope& out, std::string& error);

// The request as the client sends it: requestId (when set), cmd, then every other member in order.
std::string WriteApiRequest(const ApiEnvelope& request);

// The response envelope, signed with the identifier of the writing process.
std::string WriteApiResponse(std::string_view apiName, const ApiEnvelope& request,
                             const CommandResult& result);
// The same with a given process identifier.
std::string WriteApiResponse(std::string_view apiName, const ApiEnvelope& request,
                             const CommandResult& result, uint32_t processId);

// The envelope the client writes for itself when the request was not delivered or not understood:
// cmd "cli", ok false, the given code and message, ended by CR LF.
std::string WriteLocalApiEnvelope(std::string_view code, std::string_view message);

}  // namespace dj
