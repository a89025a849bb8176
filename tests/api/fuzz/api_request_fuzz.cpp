// Fuzzes the request envelope: a request that parses has its cmd and requestId from its members, and
// written back with WriteApiRequest it parses to the same envelope.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

using namespace dj;
using dj::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ApiEnvelope request;
    std::string error;
    if (!ParseApiRequest(text, request, error)) {
        FlatJsonObject object;
        std::string flatError;
        if (ParseFlatJsonObject(text, object, flatError)) {
            Check(error == "missing cmd", "a parsed object without cmd is refused as such");
            Check(object.GetString("cmd").empty(), "cmd really is missing or empty");
        } else {
            Check(error == flatError, "the parser's message is passed on");
        }
        return 0;
    }
    Check(!request.cmd.empty(), "cmd of a parsed request is not empty");
    Check(request.cmd == request.args.GetString("cmd"), "cmd comes from its member");
    Check(request.requestId == request.args.GetString("requestId"), "requestId comes from its member");
    fuzz::CheckParsedObject(request.args);
    fuzz::CheckRequestRoundTrip(request);

    // The response around it names the request and stays well-formed at its start and end.
    CommandResult result;
    const std::string response = WriteApiResponse(kDeskjotterApiName, request, result, 1);
    Check(response.rfind("{\"api\":\"Deskjotter.Api.v1\"", 0) == 0, "response starts with the API name");
    Check(response.ends_with(",\"data\":{}}"),
          "successful response without data ends with an empty data object");
    return 0;
}
