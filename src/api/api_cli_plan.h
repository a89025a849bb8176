#pragma once
// What an --api command line asks for, worked out before anything is printed or sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_client.h"
#include "api/api_envelope.h"

namespace dj {

enum class ApiCliAction {
    NoRequest,      // the line holds no API request at all
    PrintUsage,     // help: the usage text, exit code 0
    PrintPipeName,  // --pipe-name without a command, exit code 0
    Reject,         // "bad_arguments" with rejectMessage, exit code 2
    Call,           // send request
};

struct ApiCliPlan {
    ApiCliAction action = ApiCliAction::NoRequest;
    std::string rejectMessage;
    ApiEnvelope request;
    int timeoutMs = kDefaultApiTimeoutMs;
    bool noLaunch = false;
};

// True when arg is the name of an option whose value is the next argument ("--body", "--h", "--timeout",
// ...).
bool ApiOptionTakesValue(std::wstring_view arg);

// args is the whole split command line, the program path first.
ApiCliPlan PlanApiCommandLine(const std::vector<std::wstring>& args);

// A whole signed 32-bit decimal number: optional leading blanks, an optional sign, digits and nothing else;
// values beyond the range clamp to its limits.
std::optional<int32_t> ParseCliInt32(std::wstring_view text);

// Every line ends with CR LF.
extern const char kApiUsageText[];

}  // namespace dj
