// Mode choice, help-switch recognition and catalog lookup: the pure logic of the process entry.
#include <gtest/gtest.h>

#include "entry/mode_selection.h"
#include "entry/tool_catalog.h"

namespace dj {
namespace {

using Args = std::vector<std::wstring>;

struct ModeCase {
    const char* name;
    const wchar_t* entryText;
    std::optional<Args> args;
    bool commandLine;
    const wchar_t* hostText;  // ignored for command-line mode
};

TEST(ModeSelection, FirstArgumentDecides) {
    const ModeCase cases[] = {
        {"no argument", L"", Args{L"Deskjotter.exe"}, false, L""},
        {"null entry text", nullptr, Args{L"Deskjotter.exe"}, false, L""},
        {"--gui", L"--gui", Args{L"x", L"--gui"}, false, L"--gui"},
        {"--GUI upper case", L"--GUI", Args{L"x", L"--GUI"}, false, L"--GUI"},
        {"--Gui mixed case", L"--Gui", Args{L"x", L"--Gui"}, false, L"--Gui"},
        {"bare help word", L"help", Args{L"x", L"help"}, false, L"help"},
        {"file name", L"notes.txt --api list", Args{L"x", L"notes.txt", L"--api", L"list"}, false,
         L"notes.txt --api list"},
        {"leading blanks and tabs trimmed", L" \t \tfile.txt  ", Args{L"x", L"file.txt"}, false,
         L"file.txt  "},
        {"only blanks", L"  \t ", Args{L"x"}, false, L""},
        {"failed split", L"--api list", std::nullopt, false, L"--api list"},
        {"/gui is a switch", L"/gui", Args{L"x", L"/gui"}, true, nullptr},
        {"-gui is a switch", L"-gui", Args{L"x", L"-gui"}, true, nullptr},
        {"--gui= is not --gui", L"--gui=1", Args{L"x", L"--gui=1"}, true, nullptr},
        {"double dash alone", L"--", Args{L"x", L"--"}, true, nullptr},
        {"-hh", L"-hh", Args{L"x", L"-hh"}, true, nullptr},
        {"--api", L"--api list", Args{L"x", L"--api", L"list"}, true, nullptr},
        {"/?", L"/?", Args{L"x", L"/?"}, true, nullptr},
        {"--gui later does not matter", L"a --gui", Args{L"x", L"a", L"--gui"}, false, L"a --gui"},
        {"empty first argument", L"\"\" -x", Args{L"x", L"", L"-x"}, false, L"\"\" -x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModeDecision d = DecideMode(c.entryText, c.args);
        EXPECT_EQ(d.commandLineMode, c.commandLine);
        if (!c.commandLine) {
            EXPECT_EQ(d.hostCommandLine, c.hostText);
        }
    }
}

TEST(ModeSelection, HelpTokens) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"/?", true},        {L"-?", true},      {L"-h", true},     {L"/H", true},       {L"--help", true},
        {L"/help", true},     {L"---HELP", true}, {L"-/h", true},    {L"/-/-hElP", true}, {L"--", false},
        {L"-", false},        {L"/", false},      {L"-hh", false},   {L"help", false},    {L"h", false},
        {L"--helpme", false}, {L"-?x", false},    {L"--api", false}, {L"", false},        {L"-\u0130", false},
    };
    for (const auto& [token, expected] : cases) {
        EXPECT_EQ(IsHelpToken(token), expected) << std::string(token, token + wcslen(token)).c_str();
    }
}

TEST(ModeSelection, EveryArgumentIsExaminedForHelp) {
    EXPECT_TRUE(ContainsHelpRequest({L"x", L"--api", L"list", L"--help"}));
    EXPECT_TRUE(ContainsHelpRequest({L"x", L"file.txt", L"/?"}));
    EXPECT_FALSE(ContainsHelpRequest({L"x", L"--api", L"help"}));
    // The program name itself is never a help switch.
    EXPECT_FALSE(ContainsHelpRequest({L"-h"}));
    EXPECT_FALSE(ContainsHelpRequest({}));
}

TEST(ToolCatalog, OwnRowAndNameMatching) {
    int count = -1;
    const ToolCatalogEntry* rows = GetToolCatalog(&count);
    ASSERT_NE(rows, nullptr);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(rows[0].exeName, L"Deskjotter.exe");
    EXPECT_STREQ(rows[0].displayName, L"Deskjotter");
    EXPECT_EQ(rows[0].templateCount, 4);
    EXPECT_STREQ(rows[0].templates[3].arguments, L"--api emptyTrash");
    EXPECT_EQ(rows[0].templates[3].riskGrade, 1);
    EXPECT_EQ(GetToolCatalog(), rows);  // built once

    EXPECT_EQ(FindCatalogRow(L"Deskjotter.exe"), &rows[0]);
    EXPECT_EQ(FindCatalogRow(L"C:\\Apps\\DESKJOTTER.EXE"), &rows[0]);
    EXPECT_EQ(FindCatalogRow(L"some/dir/deskjotter"), &rows[0]);
    EXPECT_EQ(FindCatalogRow(L"Deskjotter.Exe.bak"), &rows[0]);
    EXPECT_EQ(FindCatalogRow(L"Deskjotte"), nullptr);
    EXPECT_EQ(FindCatalogRow(L"Deskjotter.txt"), nullptr);
    EXPECT_EQ(FindCatalogRow(L"Deskjotter."), nullptr);

    const std::tuple<const wchar_t*, const wchar_t*, bool> pairs[] = {
        {L"abc", L"ABC", true},        {L"abc", L"abc.exe", true}, {L"abc.E", L"abc", true},
        {L"abc", L"abc.", false},      {L"abc", L"abcd", false},   {L"", L".e", true},
        {L"\u00c9", L"\u00e9", false},  // only ASCII letters fold
    };
    for (const auto& [a, b, match] : pairs) EXPECT_EQ(CatalogNamesMatch(a, b), match);
}

TEST(ToolCatalog, HelpTextShape) {
    const std::wstring_view help = GetToolCatalog()[0].helpText;
    size_t lines = 0;
    for (wchar_t c : help) lines += (c == L'\n');
    EXPECT_EQ(lines, 38u);
    EXPECT_EQ(help.back(), L'\n');
    EXPECT_EQ(help.find(L'\r'), std::wstring_view::npos);
    EXPECT_EQ(help.find(L'\t'), std::wstring_view::npos);
    EXPECT_EQ(help.find(L" \n"), std::wstring_view::npos);
    EXPECT_EQ(help.substr(0, 14), L"Deskjotter \u00b7 \u4fbf");
}

TEST(ToolCatalog, CarriageReturnsAdded) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a\nb\n", L"a\r\nb\r\n"},   {L"\n", L"\r\n"}, {L"a\r\nb", L"a\r\nb"},
        {L"\r\r\n\n", L"\r\r\n\r\n"}, {L"", L""},       {L"no end", L"no end"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WithCrLfLineEnds(in), out);
}

// Stands in for the API command line's options that take a separate value.
bool TakesValue(std::wstring_view arg) {
    return arg == L"--body" || arg == L"--h" || arg == L"--folder";
}

TEST(ModeSelection, OptionValuesOfAnApiLineAreNeverHelp) {
    const std::vector<std::wstring> notHelp[] = {
        {L"x", L"--api", L"create", L"--h", L"300", L"--body", L"x"},
        {L"x", L"--api", L"create", L"--body", L"/?"},
        {L"x", L"--api", L"create", L"--body", L"-h"},
        {L"x", L"--api", L"create", L"--folder", L"--help"},
        {L"x", L"--api=create", L"--body", L"--help"},
    };
    for (const auto& args : notHelp) EXPECT_FALSE(ContainsHelpRequest(args, &TakesValue)) << args.size();
    const std::vector<std::wstring> help[] = {
        {L"x", L"--api", L"list", L"--help"},
        {L"x", L"--api", L"create", L"--body", L"b", L"-h"},
        {L"x", L"--api", L"list", L"--h"},  // no value follows: a help switch
        {L"x", L"--body", L"/?"},           // not an API line: every argument counts
    };
    for (const auto& args : help) EXPECT_TRUE(ContainsHelpRequest(args, &TakesValue)) << args.size();
    // Without the option table every argument counts, as before.
    EXPECT_TRUE(ContainsHelpRequest({L"x", L"--api", L"create", L"--h", L"300"}));
}

}  // namespace
}  // namespace dj
