// The store as a program uses it, in a child process: from the executable's own folder (with a name no
// ANSI code page holds) and with a fresh id counter.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "platform/text_convert.h"
#include "store_fixture.h"
#include "support/child_process.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

std::wstring ProbePath() {
    return BinaryPath(L"tests/notes/notes_probe.exe");
}

// "key=value" lines; a repeated key keeps every value, joined by a space.
std::map<std::string, std::string> RunProbe(const std::wstring& exe, const std::wstring& arguments) {
    const ChildRun run = RunChild(L"\"" + exe + L"\" " + arguments);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < run.out.size()) {
        size_t end = run.out.find('\n', pos);
        if (end == std::string::npos) end = run.out.size();
        const std::string line = run.out.substr(pos, end - pos);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string& value = values[line.substr(0, equals)];
            value += (value.empty() ? "" : " ") + line.substr(equals + 1);
        }
        pos = end + 1;
    }
    return values;
}

TEST(NoteStoreProcess, IdSequenceStartsAtOneAndWrapsAfter999) {
    auto values = RunProbe(ProbePath(), L"ids 1000");
    ASSERT_EQ(values["id1"].size(), 18u) << values["id1"];
    EXPECT_EQ(values["id1"].substr(14), "-001");
    EXPECT_EQ(values["id2"].substr(14), "-002");
    EXPECT_EQ(values["id1000"].substr(14), "-000");
    // Made within a second or two of each other, and still all different.
    EXPECT_EQ(values["distinct"], "1000");
}

TEST(NoteStoreProcess, ProgramFolderWithANonAnsiUnicodeName) {
    TempFolder base(L"notes");
    // A Polish name on a Western code page, Chinese and Greek letters: none survives a trip through CP_ACP.
    const std::wstring folder = base.Child(L"\x0141ukasz \x4FBF\x7B3A \x03A9");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring exe = folder + L"\\notes_probe.exe";
    ASSERT_TRUE(::CopyFileW(ProbePath().c_str(), exe.c_str(), FALSE));

    auto values = RunProbe(exe, L"store");
    // The ANSI code page that cannot hold this name (1252 here); kept in the test report.
    RecordProperty("acp", values["acp"]);
    EXPECT_EQ(values["folder"], WideToUtf8(folder));
    EXPECT_EQ(values["prepared"], "1");
    EXPECT_EQ(values["saved"], "1");
    EXPECT_EQ(values["listed"], "probe|\xE4\xBE\xBF\xE7\xAC\xBA");
    EXPECT_EQ(values["trashed"], "1");
    EXPECT_EQ(values["intrash"], "probe");
    // Seen from outside: the files are in the folder of that very name.
    EXPECT_TRUE(FileExists(folder + L"\\notes\\trash\\probe.note"));
}

}  // namespace
}  // namespace dj::test
