// Command lines through the real CommandLineToArgvW into the router's request.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/native_hook/native_hook.h"

namespace dj {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

Members MembersOf(const FlatJsonObject& args) {
    Members members;
    for (const auto& m : args.Members()) {
        EXPECT_EQ(m.kind, FlatJsonKind::String) << m.key;
        members.emplace_back(m.key, m.text);
    }
    return members;
}

struct LineCase {
    const char* name;
    const wchar_t* line;
    std::string cmd;
    Members args;
};

TEST(HookRequest, CommandLinesBecomeStringMembers) {
    const LineCase cases[] = {
        {"state", L"--ui state", "state", {}},
        {"update with id and body",
         L"--ui update --id 20240105093011-007 --body word",
         "update",
         {{"id", "20240105093011-007"}, {"body", "word"}}},
        {"option swallowing the next option", L"--ui create --top --body x", "create", {{"top", "--body"}}},
        {"equals forms", L"--ui create --top=1 --body=x", "create", {{"top", "1"}, {"body", "x"}}},
        {"quoted value with blanks",
         L"--ui folders-add --name \"my work  folder\"",
         "folders-add",
         {{"name", "my work  folder"}}},
        {"unquoted blanks split the value",
         L"--ui folders-add --name my work",
         "folders-add",
         {{"name", "my"}}},
        {"tabs separate too", L"--ui\tlist\t--limit\t3", "list", {{"limit", "3"}}},
        {"quoted value ending in a backslash",
         L"--ui create --body \"C:\\dir\\\\\" --top 0",
         "create",
         {{"body", "C:\\dir\\"}, {"top", "0"}}},
        {"backslash before a quote escapes it",
         L"--ui create --body \"say \\\"hi\\\"\"",
         "create",
         {{"body", "say \"hi\""}}},
        {"backslashes elsewhere are literal",
         L"--ui create --body a\\b\\\\c",
         "create",
         {{"body", "a\\b\\\\c"}}},
        {"missing value at the end", L"--ui list --limit 3 --query", "list", {{"limit", "3"}, {"query", ""}}},
        {"empty quoted value", L"--ui list --query \"\" --limit 4", "list", {{"query", ""}, {"limit", "4"}}},
        {"repeated option keeps the last value", L"--ui list --limit 1 --limit 2", "list", {{"limit", "2"}}},
        {"upper-case option is the same member", L"--ui get --id a --ID b", "get", {{"id", "b"}}},
        {"upper-case command name kept as written", L"--ui STATE", "STATE", {}},
        {"non-ASCII text arrives as UTF-8",
         L"--ui create --body 新便笺 --folder \"工作 笔记\"",
         "create",
         {{"body", "新便笺"}, {"folder", "工作 笔记"}}},
        {"stray tokens are skipped", L"--ui list stray -x -- --limit 5", "list", {{"limit", "5"}}},
        {"leading blank gives an empty first token", L" state --limit 1", "state", {{"limit", "1"}}},
        {"first token follows the program-name rules",
         L"--ui\\\" state --limit 1",
         "state",
         {{"limit", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiEnvelope request;
        ASSERT_TRUE(BuildHookRequest(c.line, request));
        EXPECT_EQ(request.requestId, "");
        EXPECT_EQ(request.cmd, c.cmd);
        EXPECT_EQ(MembersOf(request.args), c.args);
    }
}

TEST(HookRequest, FewerThanTwoTokensHasNoCommand) {
    for (const wchar_t* line : {static_cast<const wchar_t*>(nullptr), L"", L"--ui", L"\"--ui state\""}) {
        ApiEnvelope request;
        request.cmd = "stale";
        EXPECT_FALSE(BuildHookRequest(line, request)) << (line ? "line" : "null");
        EXPECT_EQ(request.cmd, "");
        EXPECT_TRUE(request.args.Empty());
    }
}

}  // namespace
}  // namespace dj
