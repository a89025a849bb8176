// The command lines that the manager's editor sends (recorded from the page in Chromium by the page tests,
// which check that the page still sends exactly these) go through the hook's real split and option pairing
// and must give back the typed body and folder unchanged, with every later option intact.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/native_hook/native_hook.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

struct QuotingCase {
    std::string name;
    std::string body;
    std::string folder;
    std::string line;
};

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<QuotingCase> LoadCases() {
    std::ifstream in(std::string(DJ_TEST_SOURCE_DIR) + "/tests/web/fixtures/editor_quoting.tsv",
                     std::ios::binary);
    std::vector<QuotingCase> cases;
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream split(row);
        std::string cell;
        while (std::getline(split, cell, '\t')) cells.push_back(cell);
        while (cells.size() < 4) cells.emplace_back();
        cases.push_back({cells[0], FromHex(cells[1]), FromHex(cells[2]), FromHex(cells[3])});
    }
    return cases;
}

TEST(EditorQuoting, TypedTextComesBackWhole) {
    const std::vector<QuotingCase> cases = LoadCases();
    ASSERT_GE(cases.size(), 10u) << "fixture missing";
    for (const QuotingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tokens = SplitCommandLine(Utf8ToWide(c.line).c_str());
        ASSERT_TRUE(tokens.has_value());
        HookCommand command;
        ASSERT_TRUE(ReadHookCommand(*tokens, command));
        EXPECT_EQ(command.name, L"create");
        std::vector<std::string> keys;
        for (const HookOption& o : command.options) keys.push_back(WideToUtf8(o.key));
        const std::vector<std::string> expected{"body", "folder", "color", "x",   "y",
                                                "w",    "h",      "alpha", "top", "rollup"};
        ASSERT_EQ(keys, expected);
        EXPECT_EQ(WideToUtf8(command.options[0].value), c.body);
        EXPECT_EQ(WideToUtf8(command.options[1].value), c.folder);
        EXPECT_EQ(command.options[2].value, L"FFF2A8");
        EXPECT_EQ(command.options[3].value, L"180");
        EXPECT_EQ(command.options[9].value, L"0");
    }
}

}  // namespace
}  // namespace dj
