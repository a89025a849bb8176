// The hook's option pairing over ready-made token lists (CommandLineToArgvW's part is tested under Wine).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/native_hook/native_hook_text.h"

namespace dj {
namespace {

using Tokens = std::vector<std::wstring>;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs PairsOf(const HookCommand& command) {
    Pairs pairs;
    for (const auto& o : command.options) pairs.emplace_back(o.key, o.value);
    return pairs;
}

struct PairingCase {
    const char* name;
    Tokens tokens;
    std::wstring command;
    Pairs options;
};

TEST(HookOptions, PairsOptionsWithValues) {
    const PairingCase cases[] = {
        {"state alone", {L"--ui", L"state"}, L"state", {}},
        {"update with id and body",
         {L"--ui", L"update", L"--id", L"20240105093011-007", L"--body", L"word"},
         L"update",
         {{L"id", L"20240105093011-007"}, {L"body", L"word"}}},
        {"option value that looks like an option",
         {L"--ui", L"create", L"--top", L"--body", L"x"},
         L"create",
         {{L"top", L"--body"}}},
        {"equals forms",
         {L"--ui", L"create", L"--top=1", L"--body=x"},
         L"create",
         {{L"top", L"1"}, {L"body", L"x"}}},
        {"equals with empty value", {L"--ui", L"create", L"--body="}, L"create", {{L"body", L""}}},
        {"only the first equals splits", {L"--ui", L"create", L"--body=a=b"}, L"create", {{L"body", L"a=b"}}},
        {"value with blanks arrives as one token",
         {L"--ui", L"folders-add", L"--name", L"my work"},
         L"folders-add",
         {{L"name", L"my work"}}},
        {"value ending in a backslash",
         {L"--ui", L"create", L"--body", L"C:\\dir\\"},
         L"create",
         {{L"body", L"C:\\dir\\"}}},
        {"missing value at the end",
         {L"--ui", L"list", L"--limit", L"3", L"--query"},
         L"list",
         {{L"limit", L"3"}, {L"query", L""}}},
        {"repeated option keeps every occurrence in order",
         {L"--ui", L"list", L"--limit", L"1", L"--limit", L"2"},
         L"list",
         {{L"limit", L"1"}, {L"limit", L"2"}}},
        {"upper-case option names pass unchanged", {L"--ui", L"get", L"--ID", L"a"}, L"get", {{L"ID", L"a"}}},
        {"non-option tokens are skipped",
         {L"--ui", L"list", L"stray", L"-x", L"--", L"--limit", L"4"},
         L"list",
         {{L"limit", L"4"}}},
        {"two-unit token is not an option", {L"--ui", L"list", L"--", L"--q", L"z"}, L"list", {{L"q", L"z"}}},
        {"empty key with equals is dropped",
         {L"--ui", L"list", L"--=5", L"--q", L"z"},
         L"list",
         {{L"q", L"z"}}},
        {"three dashes give a key starting with a dash",
         {L"--ui", L"list", L"---x", L"v"},
         L"list",
         {{L"-x", L"v"}}},
        {"first token is not examined", {L"anything", L"STATUS"}, L"STATUS", {}},
        {"non-ASCII values", {L"--ui", L"create", L"--body", L"新便笺"}, L"create", {{L"body", L"新便笺"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookCommand command;
        ASSERT_TRUE(ReadHookCommand(c.tokens, command));
        EXPECT_EQ(command.name, c.command);
        EXPECT_EQ(PairsOf(command), c.options);
    }
}

TEST(HookOptions, FewerThanTwoTokensIsMissingCommand) {
    for (const Tokens& tokens : {Tokens{}, Tokens{L"--ui"}, Tokens{L"state"}}) {
        HookCommand command;
        command.name = L"stale";
        command.options.push_back({L"k", L"v"});
        EXPECT_FALSE(ReadHookCommand(tokens, command));
        EXPECT_TRUE(command.name.empty());
        EXPECT_TRUE(command.options.empty());
    }
}

}  // namespace
}  // namespace dj
