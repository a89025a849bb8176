// No note text lost or altered, seen from outside as a user's scripts and an unlucky user meet the program:
// the real engine in engine-host.exe, note files planted before it starts, requests through the real
// Deskjotter.exe --api and raw pipe clients, windows typed into from outside, alarm boxes left open.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "api/api_pipe_name.h"
#include "notes/note_format.h"
#include "pipe_test_client.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "platform/utf8_text.h"
#include "support/child_process.h"
#include "support/command_text.h"
#include "support/server_child.h"
#include "support/temp_folder.h"
#include "support/test_note.h"
#include "support/test_paths.h"
#include "support/window_finder.h"

namespace dj::test {
namespace {

NoteRecord Planted(const std::string& id, const std::string& body) {
    NoteRecord n = TestNote(id, body, {120, 110, 320, 240});
    n.top = false;
    n.created = "2024-01-05T09:30:11";
    n.modified = "2024-01-05T09:30:11";
    return n;
}

std::wstring TextOf(HWND window) {
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got =
        ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

// The note window whose caption shows title, and its edit.
HWND NoteWindowTitled(DWORD processId, const std::wstring& title) {
    for (HWND window : VisibleTopWindowsOf(processId, L"DeskjotterNote")) {
        if (TextOf(window) == title) return window;
    }
    return nullptr;
}

HWND EditOf(HWND noteWindow) {
    return noteWindow ? ::FindWindowExW(noteWindow, nullptr, L"EDIT", nullptr) : nullptr;
}

// Closes the reminder boxes the process shows, waiting up to waitMs for at least `wanted` of them.
int CloseAlarmBoxes(DWORD processId, int wanted, DWORD waitMs) {
    int closed = 0;
    const ULONGLONG end = ::GetTickCount64() + waitMs;
    while (::GetTickCount64() < end) {
        for (HWND box : VisibleTopWindowsOf(processId, L"#32770")) {
            if (TextOf(box) != L"便笺提醒") continue;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 200 && ::IsWindow(box); ++i) ::Sleep(10);
            ++closed;
        }
        if (closed >= wanted) break;
        ::Sleep(50);
    }
    return closed;
}

class IntegrityHost : public ::testing::Test {
  protected:
    void SetUp() override {
        settingsKey_ =
            L"Software\\Brindle\\DeskjotterIntegrityTest." + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(CopyFileTo(BinaryPath(L"bin/engine-host.exe"), folder_.Child(L"engine-host.exe")));
        ::CreateDirectoryW(NotesFolder().c_str(), nullptr);
        ::CreateDirectoryW((NotesFolder() + L"\\trash").c_str(), nullptr);
    }
    void TearDown() override {
        if (host_.Process()) CloseAlarmBoxes(host_.ProcessId(), 0, 0);
        host_.Stop();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, settingsKey_.c_str());
    }

    void StartHost() {
        ASSERT_TRUE(host_.Start(
            Quoted(folder_.Child(L"engine-host.exe")) + L" --settings-key " + settingsKey_, folder_.Path()));
        ASSERT_EQ(host_.ReadyLine().rfind("ready 0 {\"ok\":true", 0), 0u) << host_.ReadyLine();
    }
    // The engine answers before its windows have opened; they open within moments.
    size_t NoteWindowsOnceOpen(size_t expected) {
        std::vector<HWND> windows;
        for (int i = 0; i < 1000; ++i) {
            windows = VisibleTopWindowsOf(host_.ProcessId(), L"DeskjotterNote");
            if (windows.size() >= expected) break;
            ::Sleep(20);
        }
        return windows.size();
    }
    void StopHost() {
        EXPECT_EQ(host_.Stop(), 0);
        EXPECT_EQ(host_.LaterOutput(), "stopped\r\n");
    }

    ChildRun Api(const std::wstring& arguments) {
        return RunChild(Quoted(AppExePath()) + L" " + arguments + L" --no-launch");
    }
    // The whole answer of a command that must succeed.
    std::string Ok(const std::wstring& arguments) {
        const ChildRun run = Api(arguments);
        EXPECT_EQ(run.exitCode, 0u) << WideToUtf8(arguments) << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find("\"ok\":true"), std::string::npos) << run.out;
        return run.out;
    }
    // One raw request; the response body, empty when none came.
    std::string Raw(const std::string& json) {
        std::string response;
        EXPECT_TRUE(ExchangeJson(PipeNameFor(L"Deskjotter"), json, response)) << json;
        return response;
    }

    std::wstring NotesFolder() const { return folder_.Child(L"notes"); }
    std::wstring NoteFile(const std::wstring& name, bool trash = false) const {
        return NotesFolder() + (trash ? L"\\trash\\" : L"\\") + name + L".note";
    }
    void Plant(const std::wstring& fileName, const std::string& bytes, bool trash = false) {
        ASSERT_TRUE(WriteFileBytes(NoteFile(fileName, trash), bytes));
    }
    NoteRecord FileNote(const std::wstring& name, bool trash = false) const {
        NoteRecord n;
        ParseNote(ReadFileBytes(NoteFile(name, trash)), n);
        return n;
    }
    bool Exists(const std::wstring& path) const {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    TempFolder folder_{L"integrity"};
    ServerChild host_;
    std::wstring settingsKey_;
};

// Bytes a note window cannot show survive starting and stopping the program; a window that did not
// change does not rewrite its file.
TEST_F(IntegrityHost, TextTheWindowCannotShowSurvivesStartAndStop) {
    const std::pair<const wchar_t*, std::string> bodies[] = {
        {L"latin1",
         "caf\xE9 na\xEFve \xA3"
         "5"},
        {L"broken", "ok \xC3 then \xFF\xFE and \xED\xA0\x80"},
        {L"zero", std::string("before\0after", 12)},
    };
    for (const auto& [name, body] : bodies) Plant(name, SerializeNote(Planted(WideToUtf8(name), body)));
    StartHost();
    ASSERT_EQ(NoteWindowsOnceOpen(3), 3u);
    StopHost();
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_EQ(ReadFileBytes(NoteFile(name)), SerializeNote(Planted(WideToUtf8(name), body)))
            << "the file was rewritten";
    }
}

// A request value that could not be stored as sent is refused, so what is acknowledged is what is stored.
TEST_F(IntegrityHost, ValuesThatCannotBeStoredAsSentAreRefused) {
    StartHost();
    const std::string refused[] = {
        R"({"cmd":"create","body":"a\u0000b"})",
        "{\"cmd\":\"create\",\"body\":\"caf\xE9\"}",
        R"({"cmd":"create","text":"\u0000"})",
        R"({"cmd":"create","body":"x","alarm":"2030\u0000"})",
        R"({"cmd":"create","body":"x","folder":"a\nb"})",
        R"({"cmd":"create","body":"x","folder":"a\rb"})",
        R"({"cmd":"create","body":"x","folder":"tab\there"})",
        R"({"cmd":"create","body":"x","folder":"a\u0000b"})",
    };
    for (const std::string& request : refused) {
        SCOPED_TRACE(request);
        const std::string response = Raw(request);
        EXPECT_NE(response.find("\"ok\":false"), std::string::npos) << response;
        EXPECT_NE(response.find("\"code\":\"bad_arguments\""), std::string::npos) << response;
    }
    EXPECT_NE(Ok(L"--api status").find("\"noteCount\":0"), std::string::npos) << "nothing was stored";
    // Nor does an update store such a value.
    const std::string id = StringField(Ok(L"--api create --body kept --folder Work"), "id");
    ASSERT_FALSE(id.empty());
    const std::string response = Raw(R"({"cmd":"update","id":")" + id + R"(","body":"cut\u0000here"})");
    EXPECT_NE(response.find("\"code\":\"bad_arguments\""), std::string::npos) << response;
    StopHost();
    EXPECT_EQ(FileNote(Utf8ToWide(id)).body, "kept");
    // The folder list holds the one good folder, whole.
    wchar_t folders[256] = {};
    DWORD size = sizeof(folders);
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, settingsKey_.c_str(), L"Folders", RRF_RT_REG_SZ, nullptr,
                             folders, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(folders, L"Work");
}

// A value the caller cannot have meant is refused with the option and its form, from the command line and
// from raw JSON alike, instead of being defaulted, cut or fired at once; the forms scripts use still pass.
TEST_F(IntegrityHost, ValuesTheCallerCannotHaveMeantAreRefusedWithTheirForm) {
    StartHost();
    struct Case {
        std::wstring arguments;
        const char* option;  // the message begins with it
    };
    const Case commandLines[] = {
        {L"--color ZZZZZZ", "color"},
        {L"--color red", "color"},
        {L"--color 12345", "color"},
        {L"--alarm \"tomorrow 9am\"", "alarm"},
        {L"--alarm 2030-02-30T25:61", "alarm"},
        {L"--w 100000 --h 100000", "w"},
        {L"--h 100000", "h"},
        {L"--x 99999999999", "x"},
        {L"--x -2147483648", "x"},
        {L"--y 2147483647", "y"},
    };
    for (const Case& c : commandLines) {
        const std::wstring line = L"--api create --body x " + c.arguments;
        SCOPED_TRACE(WideToUtf8(line));
        const ChildRun run = Api(line);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(
            run.out.find("\"code\":\"bad_arguments\",\"message\":\"" + std::string(c.option) + " must be "),
            std::string::npos)
            << run.out << run.err;
    }
    const std::pair<std::string, const char*> requests[] = {
        {R"({"cmd":"create","body":"x","x":99999999999})", "x"},
        {R"({"cmd":"create","body":"x","y":-4294967296})", "y"},
        {R"({"cmd":"create","body":"x","w":1e9})", "w"},
        {R"({"cmd":"create","body":"x","h":65535})", "h"},
        {R"({"cmd":"create","body":"x","x":true})", "x"},
        {R"({"cmd":"create","body":"x","color":"#ZZZZZZ"})", "color"},
        {R"({"cmd":"create","body":"x","alarm":"2030-01-01T09:00\n---"})", "alarm"},
    };
    for (const auto& [request, option] : requests) {
        SCOPED_TRACE(request);
        const std::string response = Raw(request);
        EXPECT_NE(
            response.find("\"code\":\"bad_arguments\",\"message\":\"" + std::string(option) + " must be "),
            std::string::npos)
            << response;
    }
    EXPECT_NE(Ok(L"--api status").find("\"noteCount\":0"), std::string::npos) << "nothing was stored";

    // Numbers as JSON numbers or as strings, colours with or without '#', the page's alarm with seconds.
    const std::string created =
        Raw(R"({"cmd":"create","body":"kept","x":"-5","y":7,"w":"400","h":300,"color":"#ffcc00",)"
            R"("alarm":"2030-01-01T09:00:00"})");
    EXPECT_NE(created.find("\"ok\":true"), std::string::npos) << created;
    const std::string id = StringField(created, "id");
    ASSERT_FALSE(id.empty());
    const std::string refused = Raw(R"({"cmd":"update","id":")" + id + R"(","body":"lost","color":"red"})");
    EXPECT_NE(refused.find("\"code\":\"bad_arguments\""), std::string::npos) << refused;
    Ok(L"--api update --id " + Utf8ToWide(id) + L" --color 112233 --alarm 2031-02-28T23:59");
    StopHost();
    const NoteRecord stored = FileNote(Utf8ToWide(id));
    EXPECT_EQ(stored.body, "kept");
    EXPECT_EQ(stored.color, 0x332211u);
    EXPECT_EQ(stored.alarm, "2031-02-28T23:59");
}

// What the user is typing survives an update of other fields; the window takes a new place and size.
TEST_F(IntegrityHost, UpdatesOfAnOpenNoteKeepTheTypedTextAndMoveTheWindow) {
    StartHost();
    const std::string id = StringField(Ok(L"--api create --body \"saved text\""), "id");
    ASSERT_FALSE(id.empty());
    HWND window = NoteWindowTitled(host_.ProcessId(), L"saved text");
    ASSERT_NE(window, nullptr);
    // Typed, and the save pause has not ended yet.
    ::SendMessageW(EditOf(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed, not saved yet"));
    for (const wchar_t* change : {L" --color 112233", L" --folder Work", L" --x 150"}) {
        SCOPED_TRACE(WideToUtf8(change));
        const std::string out = Ok(L"--api update --id " + Utf8ToWide(id) + change);
        EXPECT_NE(out.find("\"body\":\"typed, not saved yet\""), std::string::npos) << out;
        EXPECT_EQ(TextOf(EditOf(window)), L"typed, not saved yet");
        EXPECT_EQ(FileNote(Utf8ToWide(id)).body, "typed, not saved yet");
    }

    Ok(L"--api update --id " + Utf8ToWide(id) + L" --x 150 --y 160 --w 400 --h 300");
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 160);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    // Rolled up with a new unrolled height: a caption alone now, the height kept for later.
    Ok(L"--api update --id " + Utf8ToWide(id) + L" --rollup --h 330");
    ASSERT_TRUE(::GetWindowRect(window, &r));
    EXPECT_EQ(r.bottom - r.top, 26);
    StopHost();
    const NoteRecord stored = FileNote(Utf8ToWide(id));
    EXPECT_EQ(stored.x, 150);
    EXPECT_EQ(stored.y, 160);
    EXPECT_EQ(stored.w, 400);
    EXPECT_EQ(stored.h, 330) << "the window's closing save kept the new height";
    EXPECT_TRUE(stored.rollup);
    EXPECT_EQ(stored.body, "typed, not saved yet");
}

// Due alarms show their box from the engine's own loop: the start and the commands are answered while the
// boxes are open, and a note deleted meanwhile stays deleted.
TEST_F(IntegrityHost, DueAlarmsNeitherBlockTheEngineNorBringDeletedNotesBack) {
    for (const wchar_t* name : {L"ring1", L"ring2", L"ring3"}) {
        NoteRecord n = Planted(WideToUtf8(name), "alarm");
        n.alarm = "2020-01-01T08:00";
        Plant(name, SerializeNote(n));
    }
    StartHost();  // answered although three boxes wait for the user
    EXPECT_NE(Ok(L"--api status").find("\"noteCount\":3"), std::string::npos);
    const ChildRun created = Api(L"--api create --body \"ring now\" --alarm 2020-01-01T08:00");
    EXPECT_EQ(created.exitCode, 0u) << created.out;
    const std::string id = StringField(created.out, "id");
    ASSERT_FALSE(id.empty()) << created.out;
    EXPECT_TRUE(Exists(NoteFile(Utf8ToWide(id))));
    EXPECT_EQ(FileNote(Utf8ToWide(id)).alarm, "") << "the fired alarm is cleared";
    Ok(L"--api delete --id " + Utf8ToWide(id) + L" --permanent");
    EXPECT_FALSE(Exists(NoteFile(Utf8ToWide(id))));
    // Now the user answers every box.
    // (The deleted note's box went with its window.)
    EXPECT_GE(CloseAlarmBoxes(host_.ProcessId(), 3, 20000), 3);
    EXPECT_NE(Ok(L"--api status").find("\"noteCount\":3"), std::string::npos);
    StopHost();
    EXPECT_FALSE(Exists(NoteFile(Utf8ToWide(id))));
    EXPECT_FALSE(Exists(NoteFile(Utf8ToWide(id), true)));
    for (const wchar_t* name : {L"ring1", L"ring2", L"ring3"}) EXPECT_EQ(FileNote(name).alarm, "");
}

// A copied note file carries its original's inner id: each file keeps its own text.
TEST_F(IntegrityHost, ACopiedNoteFileNeverTakesOverItsOriginal) {
    Plant(L"dup", SerializeNote(Planted("dup", "original")));
    NoteRecord copy = Planted("dup", "copy");
    copy.x = 500;
    Plant(L"dup - Copy", SerializeNote(copy));
    StartHost();
    EXPECT_NE(Ok(L"--api get --id dup").find("\"body\":\"original\""), std::string::npos);
    EXPECT_NE(Ok(L"--api get --id \"dup - Copy\"").find("\"body\":\"copy\""), std::string::npos);
    Ok(L"--api update --id dup --color 112233");
    EXPECT_EQ(FileNote(L"dup").body, "original");
    EXPECT_NE(Ok(L"--api list").find("\"count\":2,"), std::string::npos);
    StopHost();
    EXPECT_EQ(FileNote(L"dup").body, "original");
    EXPECT_EQ(FileNote(L"dup - Copy").body, "copy");
}

// A note file renamed by hand, or a sync engine's copy under a name of its own, still carries its old id
// inside: the note is known by its file, and no start, save or exit makes a file of the inner id.
TEST_F(IntegrityHost, ANoteListedFromAFileOfAnotherNameIsSavedThereAlone) {
    Plant(L"shopping", SerializeNote(Planted("20240105093011-007", "milk")));
    NoteRecord copy = Planted("20240105093011-008", "copy");
    Plant(L"20240105093011-008-DESKTOP-AB12", SerializeNote(copy), true);
    StartHost();
    EXPECT_NE(Ok(L"--api get --id shopping").find("\"body\":\"milk\""), std::string::npos);
    Ok(L"--api update --id shopping --color 112233");
    Ok(L"--api restore --id 20240105093011-008-DESKTOP-AB12");
    StopHost();
    EXPECT_EQ(FileNote(L"shopping").body, "milk");
    EXPECT_EQ(FileNote(L"20240105093011-008-DESKTOP-AB12").body, "copy");
    for (const wchar_t* inner : {L"20240105093011-007", L"20240105093011-008"}) {
        EXPECT_FALSE(Exists(NoteFile(inner))) << "made for an inner id";
        EXPECT_FALSE(Exists(NoteFile(inner, true))) << "made for an inner id";
    }
    StartHost();
    EXPECT_NE(Ok(L"--api list").find("\"count\":2,"), std::string::npos);
}

// A local time as a note id of the form the program makes, sequence included.
std::string IdAt(const FILETIME& local, int sequence) {
    SYSTEMTIME t{};
    ::FileTimeToSystemTime(&local, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, sequence);
    return text;
}

// Files planted under every id the next creates could be given (a clock set back, a folder synced from a
// machine ahead): a new note takes none of them, and none is replaced.
TEST_F(IntegrityHost, CreateNeverTakesTheIdOfAnExistingFile) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    FILETIME start{};
    ::SystemTimeToFileTime(&now, &start);
    std::set<std::string> planted;
    constexpr int kSeconds = 40;
    for (int s = -1; s < kSeconds; ++s) {
        ULARGE_INTEGER at{{start.dwLowDateTime, start.dwHighDateTime}};
        at.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(s) * 10000000LL);
        const FILETIME when{at.LowPart, at.HighPart};
        // The engine host's first new id ends in 001, the second in 002; odd seconds in the trash.
        for (int sequence : {1, 2}) {
            const std::string id = IdAt(when, sequence);
            NoteRecord n = Planted(id, "planted " + id);
            n.rollup = true;
            Plant(Utf8ToWide(id), SerializeNote(n), s % 2 != 0);
            planted.insert(id);
        }
    }
    StartHost();
    const std::string first = StringField(Ok(L"--api create --body one"), "id");
    const std::string second = StringField(Ok(L"--api create --body two"), "id");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(planted.count(first), 0u) << first;
    EXPECT_EQ(planted.count(second), 0u) << second;
    EXPECT_NE(first, second);
    StopHost();
    int intact = 0;
    for (const std::string& id : planted) {
        const bool inTrash = Exists(NoteFile(Utf8ToWide(id), true));
        if (FileNote(Utf8ToWide(id), inTrash).body == "planted " + id) ++intact;
    }
    EXPECT_EQ(intact, static_cast<int>(planted.size()));
    EXPECT_EQ(FileNote(Utf8ToWide(first)).body, "one");
    EXPECT_EQ(FileNote(Utf8ToWide(second)).body, "two");
}

// An answer no frame can carry is answered with a clear error instead of silence.
TEST_F(IntegrityHost, AnswersOverTheFrameLimitSayTooLarge) {
    Plant(L"small", SerializeNote(Planted("small", "small")));
    StartHost();
    // Put in the trash behind the running engine's back (the store reads the folders for every command), so
    // that neither a window nor the start's own answer has to carry five million characters.
    Plant(L"a-big", SerializeNote(Planted("a-big", std::string(5 * 1024 * 1024, 'x'))), true);
    for (const wchar_t* request : {L"--api get --id a-big", L"--api list --trash --limit 1"}) {
        SCOPED_TRACE(WideToUtf8(request));
        const ChildRun run = Api(request);
        EXPECT_EQ(run.exitCode, 2u) << run.out << run.err;
        EXPECT_NE(run.out.find("\"code\":\"too_large\""), std::string::npos)
            << run.out.substr(0, 300) << run.err;
    }
    EXPECT_NE(Ok(L"--api get --id small").find("\"body\":\"small\""), std::string::npos);
}

// A failed save answers failure and leaves nothing that a later start would still apply; a failed move to
// the trash answers failure.
TEST_F(IntegrityHost, FailuresAnsweredAreFailuresStored) {
    StartHost();
    const std::string id = StringField(Ok(L"--api create --body before"), "id");
    ASSERT_FALSE(id.empty());
    {
        // Another program holds the note's file without delete sharing.
        UniqueFile held(::CreateFileW(NoteFile(Utf8ToWide(id)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        const ChildRun run = Api(L"--api update --id " + Utf8ToWide(id) + L" --body after");
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.out.find("\"code\":\"save_failed\""), std::string::npos) << run.out;
        EXPECT_FALSE(Exists(folder_.Child(L".notes-saving") + L"\\" + Utf8ToWide(id) + L".note.pending"))
            << "a pending save of a failed request";
    }
    // The trash cannot take the note.
    ASSERT_TRUE(::RemoveDirectoryW((NotesFolder() + L"\\trash").c_str()));
    ASSERT_TRUE(WriteFileBytes(NotesFolder() + L"\\trash", "not a folder"));
    const ChildRun deleted = Api(L"--api delete --id " + Utf8ToWide(id));
    EXPECT_EQ(deleted.exitCode, 2u);
    EXPECT_NE(deleted.out.find("\"code\":\"delete_failed\""), std::string::npos) << deleted.out;
    EXPECT_EQ(VisibleTopWindowsOf(host_.ProcessId(), L"DeskjotterNote").size(), 1u)
        << "the window stays open";
    StopHost();
    ASSERT_TRUE(::DeleteFileW((NotesFolder() + L"\\trash").c_str()));
    // The next start applies nothing of the failed update.
    StartHost();
    EXPECT_NE(Ok(L"--api get --id " + Utf8ToWide(id)).find("\"body\":\"before\""), std::string::npos);
    StopHost();
    EXPECT_EQ(FileNote(Utf8ToWide(id)).body, "before");
}

// Bytes that are not UTF-8 in the echoed command name and request id still give a valid JSON answer.
TEST_F(IntegrityHost, EchoedTextsAreValidUtf8) {
    StartHost();
    const std::string response = Raw("{\"cmd\":\"fo\xFF\xC3o\",\"requestId\":\"r\xE9q\"}");
    ASSERT_FALSE(response.empty());
    EXPECT_TRUE(IsValidUtf8(response)) << response;
    EXPECT_NE(response.find("\"requestId\":\"r\xEF\xBF\xBDq\""), std::string::npos) << response;
    EXPECT_NE(response.find("\"cmd\":\"fo\xEF\xBF\xBD\xEF\xBF\xBDo\""), std::string::npos) << response;
    EXPECT_NE(response.find("\"code\":\"bad_command\""), std::string::npos) << response;
}

// An option's value on an --api command line is the caller's text, however much it looks like a switch.
TEST_F(IntegrityHost, OptionValuesAreNeverHelpRequests) {
    StartHost();
    struct Case {
        const wchar_t* args;
        const char* expected;
    };
    const Case cases[] = {
        {L"--api create --h 300 --body x", "\"h\":300"},
        {L"--api create --body \"/?\"", "\"body\":\"/?\""},
        {L"--api create --body -h", "\"body\":\"-h\""},
        {L"--api create --folder --help --body y", "\"folder\":\"--help\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.args));
        const std::string out = Ok(c.args);
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(out.find("Deskjotter \xC2\xB7"), std::string::npos) << "the manual";
    }
    // Where an option name stands, help is still help.
    const ChildRun help = Api(L"--api list --help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.out.rfind("Deskjotter \xC2\xB7", 0), 0u) << help.out.substr(0, 200);
    EXPECT_NE(Ok(L"--api status").find("\"noteCount\":4"), std::string::npos);
}

}  // namespace
}  // namespace dj::test
