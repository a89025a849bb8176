// How the --api command line becomes a request, a usage text, a pipe name or a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api_cli_plan.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj::test {
namespace {

// Runs whole command lines through SplitCommandLine and PlanApiCommandLine and compares the plan
// with a table of cases. For a call, the planned request is written out with WriteApiRequest, so
// the table shows the JSON that would be sent, including member order. Rows for usage, pipe name
// and no request are checked for their action alone. The remaining tests look more closely at
// member types, at how integers are read and at the usage text.
struct Case {
    const wchar_t* line;  // after the program path
    ApiCliAction action;
    const char* expected;  // Call: the request as sent; Reject: the message
    int timeoutMs = kDefaultApiTimeoutMs;
    bool noLaunch = false;
};

constexpr ApiCliAction kCall = ApiCliAction::Call;
constexpr ApiCliAction kReject = ApiCliAction::Reject;
constexpr ApiCliAction kUsage = ApiCliAction::PrintUsage;
constexpr ApiCliAction kPipeName = ApiCliAction::PrintPipeName;
constexpr ApiCliAction kNone = ApiCliAction::NoRequest;
// One message covers an option that is not known, a value that is missing and a number that cannot
// be read, as in --limit 5x.
constexpr char kUnknown[] = "unknown or incomplete API option";
// Applies to the form with an equals sign. In "--top false" the word is not taken as the switch's
// value, so that line fails with kUnknown.
constexpr char kBadBool[] = "invalid boolean value";
// Too small and not a number give the same text: 499 and 8000ms are refused, 500 is accepted.
constexpr char kBadTimeout[] = "timeout must be an integer >= 500";

// The order of the checks shows in lines with two mistakes. A bad boolean stops at once, so
// "--top=maybe --bogus" reports the boolean; a bad time-out is reported after the other options,
// so "--timeout abc --bogus" reports the unknown one. --help wins even after a bad option, but the
// word help as a command does not. --pipe-name prints the name when no command is given and is
// passed over after status. A repeated option keeps its first place and takes its last value.
const Case kCases[] = {
    // Locating the request.
    {L"--api", kCall, R"({"cmd":"status"})"},
    {L"--api=", kCall, R"({"cmd":"status"})"},
    {L"--API=list --limit 5", kCall, R"({"cmd":"list","limit":5})"},
    {L"--api list", kCall, R"({"cmd":"list"})"},
    {L"--json --api get --id 7", kCall, R"({"cmd":"get","id":"7"})"},
    {L"--nothing", kNone, ""},
    {L"", kNone, ""},
    {L"-h", kUsage, ""},
    {L"--pipe-name", kPipeName, ""},
    {L"--api --", kCall, R"({"cmd":"--"})"},  // the command name is the server's to judge
    {L"--api \"\"", kReject, kUnknown},
    // Help and the pipe name.
    {L"--api list --help", kUsage, ""},
    {L"--api --help", kUsage, ""},
    {L"--api -H list", kUsage, ""},
    {L"--api help", kUsage, ""},
    {L"--api HELP --bogus", kReject, kUnknown},
    {L"--api= --bogus --help", kUsage, ""},
    {L"--api= --pipe-name", kPipeName, ""},
    {L"--api status --pipe-name", kCall, R"({"cmd":"status"})"},
    // Value options, both forms; the separate value is taken whatever it looks like.
    {L"--api list --limit=abc", kReject, kUnknown},
    {L"--api list --limit 5x", kReject, kUnknown},
    {L"--api list --limit \"\"", kReject, kUnknown},
    {L"--api list --limit \" -12\"", kCall, R"({"cmd":"list","limit":-12})"},
    {L"--api list --limit +7", kCall, R"({"cmd":"list","limit":7})"},
    {L"--api list --limit 99999999999", kCall, R"({"cmd":"list","limit":2147483647})"},
    {L"--api list --limit -99999999999", kCall, R"({"cmd":"list","limit":-2147483648})"},
    {L"--api create --body --top", kCall, R"({"cmd":"create","body":"--top"})"},
    {L"--api create --body= --x=-3", kCall, R"({"cmd":"create","body":"","x":-3})"},
    {L"--api get --id", kReject, kUnknown},
    {L"--api get --idx 1", kReject, kUnknown},
    {L"--api list --q=abc", kCall, R"({"cmd":"list","query":"abc"})"},
    {L"--api list --query abc", kCall, R"({"cmd":"list","query":"abc"})"},
    {L"--api list --qx", kReject, kUnknown},
    {L"--api list --folder a --limit 3 --FOLDER b", kCall, R"({"cmd":"list","folder":"b","limit":3})"},
    {L"--api create --text t --color FFCC00 --alarm 2024-01-05T09:30:00 --y 1 --w 2 --h 3 --alpha 200", kCall,
     R"({"cmd":"create","text":"t","color":"FFCC00","alarm":"2024-01-05T09:30:00","y":1,"w":2,"h":3,"alpha":200})"},
    {L"--api create --body \"便笺 \\\"x\\\"\"", kCall, R"({"cmd":"create","body":"便笺 \"x\""})"},
    // Boolean switches.
    {L"--api create --top=maybe", kReject, kBadBool},
    {L"--api create --top=maybe --bogus", kReject, kBadBool},
    {L"--api create --top=OFF", kCall, R"({"cmd":"create","top":false})"},
    {L"--api create --top=Yes --rollup=0", kCall, R"({"cmd":"create","top":true,"rollup":false})"},
    {L"--api create --top false", kReject, kUnknown},
    {L"--api create --top", kCall, R"({"cmd":"create","top":true})"},
    {L"--api list --trash --permanent=on", kCall, R"({"cmd":"list","trash":true,"permanent":true})"},
    {L"--api update --rollup --no-rollup", kCall, R"({"cmd":"update","rollup":false})"},
    {L"--api create --topmost", kReject, kUnknown},
    // The client's own settings.
    {L"--api status --request-id r1", kCall, R"({"requestId":"r1","cmd":"status"})"},
    {L"--api status --timeout 499", kReject, kBadTimeout},
    {L"--api status --timeout 500", kCall, R"({"cmd":"status"})", 500},
    {L"--api status --timeout=8000ms", kReject, kBadTimeout},
    {L"--api status --timeout abc --bogus", kReject, kUnknown},
    {L"--api status --no-launch --timeout=12000", kCall, R"({"cmd":"status"})", 12000, true},
};

TEST(ApiCommandLinePlan, EveryFormOfTheCommandLine) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        // The splitter expects a full command line, so a program name goes in front. The row with
        // an empty line leaves just that name and plans no request.
        const auto args = SplitCommandLine((std::wstring(L"Deskjotter.exe ") + c.line).c_str());
        ASSERT_TRUE(args.has_value());
        const ApiCliPlan plan = PlanApiCommandLine(*args);
        EXPECT_EQ(plan.action, c.action);
        if (c.action == kCall) {
            EXPECT_EQ(WriteApiRequest(plan.request), c.expected);
            // Rows that name no time-out expect the default, which shows that other options do not
            // disturb it.
            EXPECT_EQ(plan.timeoutMs, c.timeoutMs);
            EXPECT_EQ(plan.noLaunch, c.noLaunch);
        } else if (c.action == kReject) {
            EXPECT_EQ(plan.rejectMessage, c.expected);
        }
    }
}

TEST(ApiCommandLinePlan, TypesOfTheMembers) {
    const auto args = SplitCommandLine(L"Deskjotter.exe --api update --id 5 --x 5 --top");
    const ApiCliPlan plan = PlanApiCommandLine(*args);
    // Stops the test unless there are three members, since the lines below index them. cmd is not
    // among them here, unlike in an envelope filled by ParseApiRequest.
    ASSERT_EQ(plan.request.args.Size(), 3u);
    // The option decides the type, not the look of the value: --id 5 becomes text while --x 5
    // becomes a number.
    EXPECT_EQ(plan.request.args.Members()[0].kind, FlatJsonKind::String);
    EXPECT_EQ(plan.request.args.Members()[1].kind, FlatJsonKind::Number);
    EXPECT_EQ(plan.request.args.Members()[2].kind, FlatJsonKind::Boolean);
}

TEST(ApiCommandLinePlan, IntegerReading) {
    struct IntCase {
        const wchar_t* text;
        // No value means that the text is not an integer. One that is too large still has a value,
        // the nearest limit.
        std::optional<int32_t> value;
    };
    // Blanks and a tab are skipped in front but refused behind, so "  42" is 42 and "5 " is
    // nothing. 2147483648 is held at 2147483647. The lowest value is written as a subtraction
    // because 2147483648 does not fit an int before the minus is applied.
    const IntCase cases[] = {{L"0", 0},
                             {L"  42", 42},
                             {L"\t-5", -5},
                             {L"+8", 8},
                             {L"", std::nullopt},
                             {L"-", std::nullopt},
                             {L"5 ", std::nullopt},
                             {L"1e3", std::nullopt},
                             {L"2147483648", 2147483647},
                             {L"-2147483649", -2147483647 - 1},
                             {L"00012", 12}};
    for (const IntCase& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        // Comparing the optionals keeps "not a number" apart from a genuine 0.
        EXPECT_EQ(ParseCliInt32(c.text), c.value);
    }
}

TEST(ApiCommandLinePlan, UsageTextIsExact) {
    const std::string usage = kApiUsageText;
    EXPECT_EQ(usage.size(), 605u);
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // beginning of the text.
    EXPECT_EQ(usage.rfind("Deskjotter API client\r\n", 0), 0u);
    // The last line has 31 characters and its line break two, which makes 33.
    EXPECT_EQ(usage.substr(usage.size() - 33), "show:   show the manager window\r\n");
    size_t lines = 0;
    for (size_t i = 0; i < usage.size(); ++i) {
        if (usage[i] == '\n') {
            ++lines;
            EXPECT_EQ(usage[i - 1], '\r');
        }
    }
    // The text ends with a line break, so the number of breaks is also the number of lines.
    EXPECT_EQ(lines, 13u);
}

}  // namespace
}  // namespace dj::test
