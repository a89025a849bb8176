// Fuzzes the request parser: every outcome is an accepted object that keeps its promises or one of the
// fixed messages; whatever parses survives writing and parsing again; any bytes survive quoting.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

using namespace dj;
using dj::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FlatJsonObject object;
    std::string error;
    const bool parsed = ParseFlatJsonObject(text, object, error);

    // Nothing after the first NUL is seen.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        FlatJsonObject prefixObject;
        std::string prefixError;
        Check(ParseFlatJsonObject(text.substr(0, nul), prefixObject, prefixError) == parsed,
              "NUL ends the text");
        Check(prefixError == error, "same message without the text after NUL");
    }

    if (parsed) {
        Check(error.empty(), "no message on success");
        fuzz::CheckParsedObject(object);
        ApiEnvelope request;
        request.cmd = "fuzz";
        request.args = object;
        fuzz::CheckRequestRoundTrip(request);
    } else {
        Check(fuzz::IsKnownParseError(error), "failure message is one of the fixed ones");
    }

    // Any bytes, quoted, come back unchanged.
    std::string quoted = "{\"v\":";
    AppendJsonString(quoted, text);
    quoted += '}';
    FlatJsonObject single;
    Check(ParseFlatJsonObject(quoted, single, error), "a quoted value parses");
    Check(single.Size() == 1 && single.Members()[0].kind == FlatJsonKind::String, "one string member");
    Check(single.Members()[0].text == text, "quoting round-trips every byte");
    return 0;
}
