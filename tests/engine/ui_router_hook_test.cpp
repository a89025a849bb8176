// The manager page's own commands through the hook: the state in its fixed member order, folders, show
// all, the first run's welcome note and a failing initialisation.
#include <gtest/gtest.h>

#include "engine/new_note.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "support/hook_fixture.h"

namespace dj::test {
namespace {

using UiRouter = HookTest;

// The registry's folder list under the engine's settings key, as stored.
std::wstring StoredFolders(const std::wstring& keyPath) {
    // Every failure, a missing key as much as a missing value, comes back as "?", which no
    // expected list equals, so it can't pass for an empty folder list.
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return L"?";
    UniqueRegKey key(raw);
    wchar_t value[256] = {};
    // One wide character is held back from the size offered. The buffer starts zeroed, so the text
    // stays terminated even when the stored data carries no terminator of its own. A value too
    // long for the rest makes the query fail and reads as "?".
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.Get(), L"Folders", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS) {
        return L"?";
    }
    return value;
}

// An unparsable note gives "?", which keeps it apart from "", the valid answer for a note in no
// folder.
std::string ParsedFolder(const std::string& bytes) {
    NoteRecord n;
    if (!ParseNote(bytes, n)) return "?";
    return n.folder;
}

// Sets every field that the state answer prints, the two timestamps included, so that the whole
// JSON text can be compared with a literal.
NoteRecord Fixed(const std::string& id, const std::string& body) {
    NoteRecord n;
    n.id = id;
    n.body = body;
    n.folder = "Work";
    // The lowest byte is red, as in a COLORREF: 0x563412 holds red 12, green 34 and blue 56, and
    // the answer prints it as "123456".
    n.color = 0x563412;
    n.x = -5;
    n.y = 7;
    n.w = 300;
    n.h = 200;
    n.alpha = 200;
    n.top = false;
    n.rollup = true;
    n.fontFace = "Consolas";
    n.fontSize = 14;
    n.alarm = "2030-01-01T08:00";
    n.created = "2024-01-05T09:30:11";
    n.modified = "2024-01-06T10:00:00";
    return n;
}

TEST_F(UiRouter, StateByteForByteInItsMemberOrder) {
    // The quotes, the backslash and the line break of the next note are the characters JSON must
    // escape. The expected texts are raw strings, so the backslashes seen there are the ones in
    // the answer.
    WriteNoteFile(Fixed("a1", "say \"hi\" \\ there"));
    WriteNoteFile(Fixed("t1", "line1\r\nline2"), true);
    const HookAnswer state = Ui(L"--ui state");
    EXPECT_EQ(state.code, 0);
    const std::string note =
        R"({"id":"a1","folder":"Work","body":"say \"hi\" \\ there","color":"123456","x":-5,"y":7,"w":300,"h":200,)"
        R"("alpha":200,"top":false,"rollup":true,"fontFace":"Consolas","fontSize":14,"alarm":"2030-01-01T08:00",)"
        R"("created":"2024-01-05T09:30:11","modified":"2024-01-06T10:00:00"})";
    const std::string trashed =
        R"({"id":"t1","folder":"Work","body":"line1\r\nline2","color":"123456","x":-5,"y":7,"w":300,"h":200,)"
        R"("alpha":200,"top":false,"rollup":true,"fontFace":"Consolas","fontSize":14,"alarm":"2030-01-01T08:00",)"
        R"("created":"2024-01-05T09:30:11","modified":"2024-01-06T10:00:00"})";
    // Compares text rather than parsed JSON, so a reordered member, added white space or a changed
    // version string fails here. Both notes name Work, yet the folder list holds it once.
    EXPECT_EQ(state.text,
              R"({"ok":true,"app":"Deskjotter","version":"0.2.0","noteCount":1,"trashCount":1,)"
              R"("managerVisible":false,"hotkeyNew":true,"hotkeyManager":true,"hotkeyPaste":true,)"
              R"("folders":["Work"],"notes":[)" +
                  note + R"(],"trash":[)" + trashed + "]}");
}

TEST_F(UiRouter, TheFourStateNamesInAnyCaseAnswerTheSame) {
    WriteNoteFile(Fixed("a1", "x"));
    const HookAnswer state = Ui(L"--ui state");
    // Each answer must equal the first one to the byte, so asking for the state must not change it
    // either.
    for (const wchar_t* line : {L"--ui STATE", L"--ui init", L"--ui Folders", L"--ui changed"}) {
        const HookAnswer other = Ui(line);
        EXPECT_EQ(other.code, 0) << WideToUtf8(line);
        EXPECT_EQ(other.text, state.text) << WideToUtf8(line);
    }
}

TEST_F(UiRouter, FoldersAdd) {
    WriteNoteFile(Fixed("a1", "x"));  // brings the folder Work at start-up
    const Json added = UiOk(L"--ui folders-add --name \"My notes\"");
    EXPECT_EQ(added.Get("folders"), J(R"(["Work","My notes"])"));
    EXPECT_EQ(added.Get("noteCount").AsInt(), 1);

    // An existing name, an empty name and a missing --name all end in the same duplicate answer.
    // The upper-case command is still recognised, since it gets this answer too.
    for (const wchar_t* line :
         {L"--ui folders-add --name Work", L"--ui folders-add --name \"\"", L"--ui FOLDERS-ADD"}) {
        const HookAnswer refused = Ui(line);
        EXPECT_EQ(refused.code, 2) << WideToUtf8(line);
        EXPECT_EQ(refused.text, R"({"ok":false,"errorCode":"duplicate","message":"文件夹已存在或名称为空"})")
            << WideToUtf8(line);
    }
    // Letter case counts: work is another folder than Work.
    EXPECT_EQ(UiOk(L"--ui folders-add --name work").Get("folders"), J(R"(["Work","My notes","work"])"));

    // The list went to the registry value of the engine's settings key.
    EXPECT_EQ(StoredFolders(SettingsKey()), L"Work\nMy notes\nwork");
}

TEST_F(UiRouter, FoldersRenameMovesTheNotesAndKeepsTheListInStep) {
    NoteRecord work = Fixed("a1", "one");
    NoteRecord other = Fixed("a2", "two");
    other.folder = "Home";
    NoteRecord trashed = Fixed("t1", "old");
    WriteNoteFile(work);
    WriteNoteFile(other);
    WriteNoteFile(Fixed("a3", "three"));
    WriteNoteFile(trashed, true);
    // Later has no notes, so its place in the lists below shows that a folder lives on its own and
    // isn't only gathered from the notes.
    UiOk(L"--ui folders-add --name Later");
    // Drops the events of the set-up, so that the count further down can only come from the
    // rename.
    ClearEvents();

    const Json renamed = UiOk(L"--ui folders-rename --name Work --to \"项目 Q1\"");
    // In place in the list, in the answer and in the registry.
    EXPECT_EQ(renamed.Get("folders"), J(R"(["项目 Q1","Home","Later"])"));
    EXPECT_EQ(StoredFolders(SettingsKey()), L"项目 Q1\nHome\nLater");
    EXPECT_EQ(ParsedFolder(ReadNote("a1")), "项目 Q1");
    EXPECT_EQ(ParsedFolder(ReadNote("a3")), "项目 Q1");
    EXPECT_EQ(ParsedFolder(ReadNote("a2")), "Home");
    // A note in the trash keeps the folder it had when it was trashed.
    EXPECT_EQ(ParsedFolder(ReadNote("t1", true)), "Work");
    // The answer to the rename must already carry the moved notes, not the state from before the
    // move.
    for (const Json& note : renamed.Get("notes").Items()) {
        EXPECT_NE(note.Get("folder").AsString(), "Work") << note.Get("id").AsString();
    }
    EXPECT_GE(CountEvents(kChangedEvent), 1);

    const struct {
        const wchar_t* line;
        const char* answer;
    } refused[] = {
        {L"--ui folders-rename --name Work --to X",
         R"({"ok":false,"errorCode":"not_found","message":"文件夹不存在"})"},
        {L"--ui folders-rename --name Home --to Later",
         R"({"ok":false,"errorCode":"duplicate","message":"文件夹已存在或名称为空"})"},
        {L"--ui folders-rename --name Home --to \"\"",
         R"({"ok":false,"errorCode":"duplicate","message":"文件夹已存在或名称为空"})"},
        {L"--ui FOLDERS-RENAME --name Home --to \"a\tb\"",
         R"({"ok":false,"errorCode":"bad_arguments","message":"文件夹名称不能包含控制字符"})"},
    };
    // The cases rely on the rename above: Work is gone by now and so not found, while Home and
    // Later both still exist. Each refusal must leave the registry and the notes as they were,
    // which the checks after the loop confirm.
    for (const auto& c : refused) {
        const HookAnswer answer = Ui(c.line);
        EXPECT_EQ(answer.code, 2) << WideToUtf8(c.line);
        EXPECT_EQ(answer.text, c.answer) << WideToUtf8(c.line);
    }
    EXPECT_EQ(StoredFolders(SettingsKey()), L"项目 Q1\nHome\nLater");
    EXPECT_EQ(ParsedFolder(ReadNote("a2")), "Home");
}

TEST_F(UiRouter, TheEditorsClearedAlarmRemovesTheAlarm) {
    WriteNoteFile(Fixed("a1", "one"));
    // The line the editor sends after 清除闹钟; an alarm left out keeps the note's.
    UiOk(L"--ui update --id a1 --body \"one\" --top 0");
    NoteRecord kept;
    ASSERT_TRUE(ParseNote(ReadNote("a1"), kept));
    EXPECT_EQ(kept.alarm, "2030-01-01T08:00");
    // An empty --alarm differs from none at all: left out, as in the first update, it keeps
    // 2030-01-01T08:00, while given as "" it clears it.
    const Json cleared = UiOk(L"--ui update --id a1 --body \"one\" --top 0 --rollup 1 --alarm \"\"");
    EXPECT_EQ(cleared.Get("note").Get("alarm").AsString(), "");
    NoteRecord stored;
    ASSERT_TRUE(ParseNote(ReadNote("a1"), stored));
    EXPECT_EQ(stored.alarm, "");
    EXPECT_TRUE(stored.rollup);
}

TEST_F(UiRouter, FoldersDeleteMovesTheNotesToNoFolder) {
    NoteRecord other = Fixed("a2", "two");
    other.folder = "Home";
    WriteNoteFile(Fixed("a1", "one"));
    WriteNoteFile(other);
    WriteNoteFile(Fixed("a3", "three"));

    const Json deleted = UiOk(L"--ui folders-delete --name Work");
    EXPECT_EQ(deleted.Get("folders"), J(R"(["Home"])"));
    EXPECT_EQ(StoredFolders(SettingsKey()), L"Home");
    EXPECT_EQ(ParsedFolder(ReadNote("a1")), "");
    EXPECT_EQ(ParsedFolder(ReadNote("a3")), "");
    EXPECT_EQ(ParsedFolder(ReadNote("a2")), "Home");
    // Deleting a folder deletes no note: all three are still counted, two of them now without a
    // folder.
    EXPECT_EQ(deleted.Get("noteCount").AsInt(), 3);

    // Work is already deleted, and home is not Home because letter case counts here too. The empty
    // name is refused although a1 and a3 now have an empty folder: no folder is not a folder that
    // can be deleted.
    for (const wchar_t* line : {L"--ui folders-delete --name Work", L"--ui folders-delete --name home",
                                L"--ui folders-delete --name \"\""}) {
        const HookAnswer answer = Ui(line);
        EXPECT_EQ(answer.code, 2) << WideToUtf8(line);
        EXPECT_EQ(answer.text, R"({"ok":false,"errorCode":"not_found","message":"文件夹不存在"})")
            << WideToUtf8(line);
    }
}

TEST_F(UiRouter, ShowAllOpensClosedNotesAndRaisesOpenOnes) {
    WriteNoteFile(Fixed("a1", "one"));
    WriteNoteFile(Fixed("a2", "two"));
    WriteNoteFile(Fixed("a3", "three"));
    UiOk(L"--ui init");
    // Kept to compare at the end: the same handle after showall proves that the open window was
    // reused, not closed and made again.
    HWND first = NoteWindowHandle("a1");
    ASSERT_NE(first, nullptr);
    // a2 and a3 closed by the user (a note arriving on disk behind the engine's back opens by itself).
    OnEngine([&] {
        ::SendMessageW(FindNoteWindow("a2")->window, WM_CLOSE, 0, 0);
        ::SendMessageW(FindNoteWindow("a3")->window, WM_CLOSE, 0, 0);
    });
    ASSERT_EQ(OpenWindowIds(), std::vector<std::string>{"a1"});
    const Json state = UiOk(L"--ui showall");
    EXPECT_EQ(state.Get("noteCount").AsInt(), 3);
    EXPECT_EQ(OpenWindowIds(), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(NoteWindowHandle("a1"), first);
}

TEST_F(UiRouter, FirstRunMakesTheWelcomeNoteAndShowsTheManager) {
    // Here and in the next two tests the argument is the opposite of the visibility expected after
    // init, so the result has to come from the engine's own start-up.
    StartManager(false);
    ClearEvents();
    const Json state = UiOk(L"--ui init");
    EXPECT_TRUE(ManagerVisible());
    ASSERT_EQ(state.Get("noteCount").AsInt(), 1);
    const Json note = state.Get("notes").Items()[0];
    EXPECT_EQ(note.Get("body").AsString(), kWelcomeText);
    EXPECT_EQ(note.Get("x").AsInt(), 180);
    EXPECT_EQ(note.Get("y").AsInt(), 140);
    // The file holds the text exactly: 231 bytes, CR LF line breaks, none at the end.
    const std::string file = ReadNote(note.Get("id").AsString());
    const size_t separator = file.find("\r\n---\r\n");
    ASSERT_NE(separator, std::string::npos);
    // The separator line with its two line breaks is 7 bytes long (2 + 3 + 2), so the body starts
    // right behind it.
    const std::string body = file.substr(separator + 7);
    EXPECT_EQ(body.size(), 231u);
    EXPECT_EQ(body, kWelcomeText);
    // With start position 0, rfind can only match at the very beginning, which makes this a prefix
    // test.
    EXPECT_EQ(body.rfind("欢迎使用便笺\r\n\r\nCtrl+Alt+N  新建便笺\r\n", 0), 0u);
    EXPECT_TRUE(body.ends_with("\r\n文字会自动保存"));
    EXPECT_EQ(OpenWindowCount(), 1);
    // Only the first run: the next command finds the engine ready.
    EXPECT_EQ(UiOk(L"--ui init").Get("noteCount").AsInt(), 1);
}

TEST_F(UiRouter, NotesPresentHideTheManager) {
    StartManager(true);
    WriteNoteFile(Fixed("a1", "x"));
    const Json state = UiOk(L"--ui init");
    EXPECT_FALSE(ManagerVisible());
    EXPECT_EQ(state.Get("managerVisible"), J("false"));
    EXPECT_EQ(state.Get("noteCount").AsInt(), 1);
    EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(UiRouter, OnlyTrashedNotesHideTheManagerWithoutAWelcome) {
    StartManager(true);
    // A note in the trash is enough to make this no first run: no welcome note is written and no
    // window opens.
    WriteNoteFile(Fixed("t1", "x"), true);
    const Json state = UiOk(L"--ui init");
    EXPECT_FALSE(ManagerVisible());
    EXPECT_EQ(state.Get("noteCount").AsInt(), 0);
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(UiRouter, FailedInitialisationAnswersNotReadyAndTheNextCommandTriesAgain) {
    // The notes folder cannot be made: a file stands where it would go.
    ASSERT_TRUE(WriteFileBytes(NotesFolder(), "in the way"));
    const HookAnswer failed = Ui(L"--ui init");
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.text, R"({"ok":false,"errorCode":"not_ready","message":"便笺数据目录初始化失败"})");
    // A different command meets the same obstacle and gets the same answer, so the failure isn't
    // tied to init.
    EXPECT_EQ(Ui(L"--ui list").text, failed.text);
    ASSERT_TRUE(::DeleteFileW(NotesFolder().c_str()));
    // With the obstacle gone, an ordinary state command completes the start without a restart of
    // the engine, and finds no notes.
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 0);
}

// The user has been looking at the manager's failure: once the folder is mended, the notes come to the
// desktop and the manager that says so stays, rather than vanishing by the rule for a start with notes.
TEST_F(UiRouter, AStartMendedAfterAFailureLeavesTheManagerOnScreen) {
    StartManager(true);
    ASSERT_TRUE(WriteFileBytes(NotesFolder(), "in the way"));
    EXPECT_EQ(Ui(L"--ui init").code, 2);
    ASSERT_TRUE(::DeleteFileW(NotesFolder().c_str()));
    ASSERT_TRUE(::CreateDirectoryW(NotesFolder().c_str(), nullptr));
    // The note is in place before the second init, so that this start has notes and would hide the
    // manager if no failure had come before it.
    WriteNoteFile(Fixed("a1", "x"));
    const Json state = UiOk(L"--ui init");
    EXPECT_EQ(state.Get("noteCount").AsInt(), 1);
    EXPECT_EQ(state.Get("managerVisible"), J("true"));
    EXPECT_FALSE(ManagerBecomes(false)) << "the manager was hidden";
}

}  // namespace
}  // namespace dj::test
