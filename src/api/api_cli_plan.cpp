#include "api/api_cli_plan.h"

#include <climits>

#include "platform/ascii_case.h"
#include "platform/text_convert.h"

namespace dj {

namespace {

constexpr char kBadBoolean[] = "invalid boolean value";
constexpr char kBadOption[] = "unknown or incomplete API option";
constexpr char kBadTimeout[] = "timeout must be an integer >= 500";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && AsciiEqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsHelpWord(std::wstring_view arg) {
    return AsciiEqualsIgnoreCase(arg, L"--help") || AsciiEqualsIgnoreCase(arg, L"-h");
}

// Where StoreValue puts a value. Timeout and RequestId stay in OptionPass until the pass is over;
// Text and Integer rows go straight into the request and so need a non-null member.
enum class ValueTarget { Timeout, RequestId, Text, Integer };

struct ValueOption {
    const wchar_t* name;
    const char* member;  // request member; null for the client's own settings
    ValueTarget target;
};

// Tried in this order; --query before --q, so that --q only takes what --query does not.
constexpr ValueOption kValueOptions[] = {
    {L"--timeout", nullptr, ValueTarget::Timeout},
    {L"--request-id", nullptr, ValueTarget::RequestId},
    {L"--id", "id", ValueTarget::Text},
    {L"--folder", "folder", ValueTarget::Text},
    {L"--query", "query", ValueTarget::Text},
    {L"--q", "query", ValueTarget::Text},
    {L"--body", "body", ValueTarget::Text},
    {L"--text", "text", ValueTarget::Text},
    {L"--color", "color", ValueTarget::Text},
    {L"--alarm", "alarm", ValueTarget::Text},
    {L"--limit", "limit", ValueTarget::Integer},
    {L"--x", "x", ValueTarget::Integer},
    {L"--y", "y", ValueTarget::Integer},
    {L"--w", "w", ValueTarget::Integer},
    {L"--h", "h", ValueTarget::Integer},
    {L"--alpha", "alpha", ValueTarget::Integer},
};

struct BoolSwitch {
    const wchar_t* name;
    const char* member;
};
constexpr BoolSwitch kBoolSwitches[] = {
    {L"--trash", "trash"}, {L"--permanent", "permanent"}, {L"--top", "top"}, {L"--rollup", "rollup"}};

std::optional<bool> BoolWord(std::wstring_view word) {
    for (const wchar_t* yes : {L"true", L"1", L"yes", L"on"})
        if (AsciiEqualsIgnoreCase(word, yes)) return true;
    for (const wchar_t* no : {L"false", L"0", L"no", L"off"})
        if (AsciiEqualsIgnoreCase(word, no)) return false;
    return std::nullopt;
}

// The state of the second pass.
struct OptionPass {
    OptionPass(const std::vector<std::wstring>& all, size_t api, size_t command, ApiCliPlan& out)
        : args(all), apiIndex(api), commandIndex(command), plan(out) {}

    const std::vector<std::wstring>& args;
    size_t apiIndex;
    size_t commandIndex;  // 0 when there is no separate command argument
    ApiCliPlan& plan;
    std::wstring requestIdText;
    // Set even for --timeout=, where the text is empty, so that a blank value is rejected rather
    // than taken for the default.
    std::optional<std::wstring> timeoutText;
    bool help = false;
    bool pipeNameWanted = false;
    bool unrecognised = false;

    bool Skipped(size_t i) const { return i == apiIndex || (commandIndex != 0 && i == commandIndex); }

    std::optional<size_t> NextArg(size_t i) const {
        if (i + 1 < args.size()) return i + 1;
        return std::nullopt;
    }

    // Returns false when the whole run stops (invalid boolean value).
    bool Take(size_t& i);
    void StoreValue(const ValueOption& option, const std::wstring& value);
};

void OptionPass::StoreValue(const ValueOption& option, const std::wstring& value) {
    switch (option.target) {
        case ValueTarget::Timeout:
            timeoutText = value;
            break;
        case ValueTarget::RequestId:
            requestIdText = value;
            break;
        case ValueTarget::Text:
            plan.request.args.SetWideString(option.member, value);
            break;
        case ValueTarget::Integer:
            if (const auto number = ParseCliInt32(value)) {
                plan.request.args.SetInt(option.member, *number);
            } else {
                unrecognised = true;
            }
            break;
    }
}

bool OptionPass::Take(size_t& i) {
    const std::wstring& arg = args[i];
    if (AsciiEqualsIgnoreCase(arg, L"--json")) return true;
    if (AsciiEqualsIgnoreCase(arg, L"--no-launch")) {
        plan.noLaunch = true;
        return true;
    }
    if (IsHelpWord(arg)) {
        help = true;
        return true;
    }
    if (AsciiEqualsIgnoreCase(arg, L"--pipe-name")) {
        pipeNameWanted = true;
        return true;
    }
    for (const ValueOption& option : kValueOptions) {
        const std::wstring_view name = option.name;
        if (!StartsWith(arg, name)) continue;
        if (arg.size() > name.size() && arg[name.size()] == L'=') {
            StoreValue(option, arg.substr(name.size() + 1));
            return true;
        }
        if (arg.size() == name.size()) {
            // The separate value is taken whatever it looks like, dashes included.
            if (const auto next = NextArg(i)) {
                i = *next;
                StoreValue(option, args[i]);
                return true;
            }
        }
    }
    for (const BoolSwitch& option : kBoolSwitches) {
        const std::wstring_view name = option.name;
        if (AsciiEqualsIgnoreCase(arg, name)) {
            plan.request.args.SetBool(option.member, true);
            return true;
        }
        if (StartsWith(arg, name) && arg.size() > name.size() && arg[name.size()] == L'=') {
            const auto value = BoolWord(std::wstring_view(arg).substr(name.size() + 1));
            if (!value) return false;
            plan.request.args.SetBool(option.member, *value);
            return true;
        }
    }
    if (AsciiEqualsIgnoreCase(arg, L"--no-rollup")) {
        plan.request.args.SetBool("rollup", false);
        return true;
    }
    unrecognised = true;
    return true;
}

// Starts from a fresh plan, so no half-filled request leaves with the rejection.
ApiCliPlan Rejected(const char* message) {
    ApiCliPlan plan;
    plan.action = ApiCliAction::Reject;
    plan.rejectMessage = message;
    return plan;
}

}  // namespace

std::optional<int32_t> ParseCliInt32(std::wstring_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    if (at == text.size()) return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9') return std::nullopt;
        // Growth stops once the value passes 2147483648, so long input cannot overflow, yet the
        // remaining characters are still checked as digits. For 99999999999 the value stays at
        // 9999999999 and is clamped to 2147483647 below.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[at] - L'0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

bool ApiOptionTakesValue(std::wstring_view arg) {
    for (const ValueOption& option : kValueOptions) {
        if (AsciiEqualsIgnoreCase(arg, option.name)) return true;
    }
    return false;
}

ApiCliPlan PlanApiCommandLine(const std::vector<std::wstring>& args) {
    ApiCliPlan plan;
    // First pass: find the request.
    bool helpSeen = false, pipeNameSeen = false;
    size_t apiIndex = 0, commandIndex = 0;
    std::wstring command;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        helpSeen = helpSeen || IsHelpWord(arg);
        pipeNameSeen = pipeNameSeen || AsciiEqualsIgnoreCase(arg, L"--pipe-name");
        if (AsciiEqualsIgnoreCase(arg, L"--api")) {
            apiIndex = i;
            if (i + 1 < args.size()) {
                commandIndex = i + 1;
                command = args[i + 1];
            }
            break;
        }
        if (StartsWith(arg, L"--api=")) {
            apiIndex = i;
            command = arg.substr(6);
            break;
        }
    }
    if (apiIndex == 0) {
        if (helpSeen)
            plan.action = ApiCliAction::PrintUsage;
        else if (pipeNameSeen)
            plan.action = ApiCliAction::PrintPipeName;
        return plan;
    }

    // Second pass: the options.
    OptionPass pass(args, apiIndex, commandIndex, plan);
    if (commandIndex != 0 && IsHelpWord(command)) {
        command.clear();
        pass.help = true;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (pass.Skipped(i)) continue;
        if (!pass.Take(i)) return Rejected(kBadBoolean);
    }
    if (pass.help) {
        plan.action = ApiCliAction::PrintUsage;
        return plan;
    }
    if (pass.pipeNameWanted && command.empty()) {
        plan.action = ApiCliAction::PrintPipeName;
        return plan;
    }
    if (pass.unrecognised) return Rejected(kBadOption);
    if (command.empty()) {
        if (commandIndex != 0) return Rejected(kBadOption);
        command = L"status";
    }
    if (AsciiEqualsIgnoreCase(command, L"help")) {
        plan.action = ApiCliAction::PrintUsage;
        return plan;
    }
    plan.request.cmd = WideToUtf8(command);
    plan.request.requestId = WideToUtf8(pass.requestIdText);
    if (pass.timeoutText) {
        const auto timeout = ParseCliInt32(*pass.timeoutText);
        if (!timeout || *timeout < kMinApiTimeoutMs) return Rejected(kBadTimeout);
        plan.timeoutMs = *timeout;
    }
    plan.action = ApiCliAction::Call;
    return plan;
}

}  // namespace dj
