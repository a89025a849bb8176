// The real Deskjotter.exe asked for its manual, with its output sent to a file and to a pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "support/child_process.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

std::string ExpectedManual() {
    std::string lf = ReadFileBytes(SourcePath(L"tests/entry/manual.txt"));
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
    }
    return crlf;
}

std::wstring Line(const std::wstring& arguments) {
    return L"\"" + AppExePath() + L"\" " + arguments;
}

TEST(HelpOutput, ManualFixtureIsTheExpectedShape) {
    const std::string manual = ExpectedManual();
    ASSERT_FALSE(manual.empty());
    size_t lines = 0;
    for (char c : manual) lines += (c == '\n');
    EXPECT_EQ(lines, 38u);
    EXPECT_EQ(manual.substr(manual.size() - 2), "\r\n");
    EXPECT_NE(manual.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(HelpOutput, EverySwitchPrintsTheManualToFileAndPipe) {
    const std::string manual = ExpectedManual();
    const wchar_t* switches[] = {
        L"/?", L"-?", L"-h", L"/H", L"--help", L"/help", L"---HELP", L"-/h", L"--api list --help"};
    for (OutputRoad road : {OutputRoad::File, OutputRoad::Pipe}) {
        for (const wchar_t* s : switches) {
            SCOPED_TRACE(std::string(s, s + wcslen(s)) + (road == OutputRoad::File ? " (file)" : " (pipe)"));
            ChildOptions options;
            options.road = road;
            const ChildRun run = RunChild(Line(s), options);
            ASSERT_TRUE(run.started);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(run.out, manual);
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST(HelpOutput, UnknownSwitchesSaySoAndPointToTheManual) {
    // Without an API request on the line the client's -1 becomes exit code 2, with one line on standard
    // error that names the switch and the way to the manual. (--api alone is a request for "status"; the
    // API's own tests cover it.)
    for (const wchar_t* s : {L"--bogus", L"--", L"-hh", L"/gui", L"-gui", L"--bogus --x 5"}) {
        const std::string given(s, s + wcslen(s));
        SCOPED_TRACE(given);
        const std::string name = given.substr(0, given.find(' '));
        const ChildRun run = RunChild(Line(s));
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "unknown switch " + name + "; \"Deskjotter.exe --help\" shows the manual\r\n");
    }
}

// Without a console, a file or a pipe the manual appears in a message box.
TEST(HelpOutput, NoOutputRoadShowsTheMessageBox) {
    ::FreeConsole();  // no parent console for the child to attach to
    ChildOptions options;
    options.road = OutputRoad::None;
    options.timeoutMs = 20000;
    std::wstring boxText;
    bool closed = false;
    std::thread closer([&] {
        for (int i = 0; i < 150 && !closed; ++i) {
            HWND box = ::FindWindowW(L"#32770", L"命令行帮助");
            if (box != nullptr) {
                wchar_t text[4096] = {};
                HWND label = ::GetDlgItem(box, 0xFFFF);
                if (label != nullptr) ::GetWindowTextW(label, text, 4096);
                boxText = text;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                closed = true;
            }
            ::Sleep(100);
        }
    });
    const ChildRun run = RunChild(Line(L"--help"), options);
    closer.join();
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(closed) << "no message box captioned 命令行帮助 appeared";
    EXPECT_EQ(boxText.substr(0, 17), L"Deskjotter \u00b7 \u4fbf\u7b3a\r\n");
}

}  // namespace
}  // namespace dj::test
