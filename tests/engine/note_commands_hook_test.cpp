// Every note command through the native hook, with the real engine thread, real note windows and real
// files: main paths, errors and the edge cases that matter.
#include <gtest/gtest.h>

#include "api/api_envelope.h"
#include "commands/note_commands.h"
#include "engine/native_engine.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"
#include "support/hook_fixture.h"
#include "support/test_note.h"

namespace dj::test {
namespace {

// The box and both time stamps are fixed, so a whole answer can be compared literally and a later
// modified stands out from the old one. The folder comes before the body here, while TestNote
// takes the body first and the folder last; two swapped strings would still compile.
NoteRecord StoredNote(const std::string& id, const std::string& folder, const std::string& body) {
    NoteRecord n = TestNote(id, body, {30, 40, 320, 240}, folder);
    n.created = "2024-01-05T09:30:11";
    n.modified = "2024-01-05T09:30:11";
    return n;
}

// The outcome of ParseNote is not looked at. Bytes that do not parse show only when a caller
// compares the fields, so a caller should check at least one that differs from a fresh record.
NoteRecord ParsedFile(const std::string& bytes) {
    NoteRecord n;
    ParseNote(bytes, n);
    return n;
}

using NoteCommands = HookTest;

// Calls RunNoteCommand directly, not through Ui, because a command through the hook would
// initialise the store and the not_ready state could no longer be seen.
TEST_F(NoteCommands, StatusAnswersWithoutStoreAndEverythingElseIsNotReady) {
    // The API reaches the dispatcher before the page's first command has initialised the engine.
    ASSERT_TRUE(EnsureEngineThread());
    // The task writes into a local of this frame, so the helper depends on OnEngine coming back
    // only after the lambda has run. The dispatcher runs on the engine thread here too.
    auto run = [&](const char* cmd) {
        ApiEnvelope request;
        request.cmd = cmd;
        CommandResult result;
        OnEngine([&] { RunNoteCommand(request, result); });
        return result;
    };
    const CommandResult status = run("Status");
    EXPECT_TRUE(status.ok);
    // The command's own data has no ok member; success stands in the result's ok field. In the
    // hook's answer to the same command, ok is the first member of the object.
    EXPECT_EQ(J(status.data), J(R"({"app":"Deskjotter","version":"0.2.0","noteCount":0,"trashCount":0,
                                   "managerVisible":false,"apiReady":true})"));
    // The unknown name foo is in the list on purpose: the store is checked before the name, so it
    // gets not_ready here. Once the store is up, the same name gets bad_command.
    for (const char* cmd : {"list", "create", "show", "foo"}) {
        const CommandResult r = run(cmd);
        EXPECT_FALSE(r.ok) << cmd;
        EXPECT_EQ(r.code, "not_ready") << cmd;
        EXPECT_EQ(r.message, "note store is not ready") << cmd;
        EXPECT_EQ(r.data, "") << cmd;
    }
}

// The trashed note is counted apart from the active ones: three files give a noteCount of 2 and a
// trashCount of 1. They are written before the first command, so the store meets them as it
// starts.
TEST_F(NoteCommands, StatusCountsNotesAndTrash) {
    WriteNoteFile(StoredNote("a", "", "one"));
    WriteNoteFile(StoredNote("b", "", "two"));
    WriteNoteFile(StoredNote("t", "", "gone"), true);
    const Json status = UiOk(L"--ui STATUS");
    EXPECT_EQ(status, J(R"({"ok":true,"app":"Deskjotter","version":"0.2.0","noteCount":2,"trashCount":1,
                          "managerVisible":false,"apiReady":true})"));
}

TEST_F(NoteCommands, CommandNamesAndAliasesInAnyLetterCase) {
    WriteNoteFile(StoredNote("a", "", "one"));
    const Json list = UiOk(L"--ui LIST");
    // The alias has to give the same answer as list in full, not just the same notes, so the
    // echoed members are compared too.
    EXPECT_EQ(UiOk(L"--ui search"), list);
    EXPECT_EQ(UiOk(L"--ui Search"), list);
    EXPECT_EQ(list.Get("count").AsInt(), 1);

    // Each alias gets a trashed note of its own, since the command before has used up the last
    // one. That also checks the removal: if t1 were still in the trash, Empty_Trash would answer 2
    // and not 1.
    WriteNoteFile(StoredNote("t1", "", "x"), true);
    EXPECT_EQ(UiOk(L"--ui REMOVE --id t1"), J(R"({"ok":true,"id":"t1","permanent":false})"));
    WriteNoteFile(StoredNote("t2", "", "x"), true);
    EXPECT_EQ(UiOk(L"--ui Empty_Trash"), J(R"({"ok":true,"deleted":1})"));
    WriteNoteFile(StoredNote("t3", "", "x"), true);
    EXPECT_EQ(UiOk(L"--ui EMPTYTRASH"), J(R"({"ok":true,"deleted":1})"));
}

TEST_F(NoteCommands, UnknownCommandByteForByteWithEscapes) {
    // The raw text is compared here, not the parsed JSON, so the order of the members, the spacing
    // and the escapes are fixed as well.
    HookAnswer foo = Ui(L"--ui foo");
    EXPECT_EQ(foo.code, 2);
    EXPECT_EQ(foo.text, R"({"ok":false,"errorCode":"bad_command","message":"unknown command: foo"})");
    // CommandLineToArgvW gives the name a"b\ : quote and backslash are escaped in the answer.
    HookAnswer odd = Ui(LR"(--ui "a\"b\\")");
    EXPECT_EQ(odd.code, 2);
    EXPECT_EQ(odd.text, R"({"ok":false,"errorCode":"bad_command","message":"unknown command: a\"b\\"})");
    EXPECT_TRUE(odd.isJson);
    // Read back through the parser, the escapes fold into the four characters of the name: a,
    // quote, b, backslash.
    EXPECT_EQ(odd.json.Get("message").AsString(), "unknown command: a\"b\\");
}

// The notes differ in letter case on purpose. Folders match in any case, so Work and work are one
// folder, while the query is case-sensitive: abc finds n2 and n4 but not the ABC of n1. The note
// t1 would match both filters and must stay out of lists of active notes.
TEST_F(NoteCommands, ListLimitsFiltersAndMemberOrder) {
    WriteNoteFile(StoredNote("n1", "Work", "Buy ABC"));
    WriteNoteFile(StoredNote("n2", "", "call abc"));
    WriteNoteFile(StoredNote("n3", "work", "plan"));
    WriteNoteFile(StoredNote("n4", "home", "abc"));
    WriteNoteFile(StoredNote("t1", "Work", "old abc"), true);

    const HookAnswer limited = Ui(L"--ui list --limit 3");
    EXPECT_EQ(limited.code, 0);
    // With a start position of 0, rfind matches at the front of the text or not at all, so this is
    // a starts-with check. It fixes the order of the leading members, and that count is the 3
    // notes returned and not the 4 stored.
    EXPECT_EQ(limited.text.rfind(
                  R"({"ok":true,"count":3,"trash":false,"folder":"","query":"","notes":[{"id":"n1",)", 0),
              0u)
        << limited.text;
    EXPECT_EQ(NoteIds(limited.json.Get("notes")), (std::vector<std::string>{"n1", "n2", "n3"}));

    struct Case {
        const wchar_t* line;
        std::vector<std::string> ids;
    };
    // A limit below one is raised to one, so 0 and -7 both give n1, and 5000 simply gives the four
    // there are. An empty query that is present still wins over q, so the q of abc is dropped and
    // nothing is filtered.
    const Case cases[] = {
        {L"--ui list --limit 0", {"n1"}},
        {L"--ui list --limit -7", {"n1"}},
        {L"--ui list --limit 5000", {"n1", "n2", "n3", "n4"}},
        {L"--ui list --query abc", {"n2", "n4"}},
        {L"--ui list --query ABC", {"n1"}},
        {L"--ui list --q abc", {"n2", "n4"}},
        {L"--ui list --q abc --query \"\"", {"n1", "n2", "n3", "n4"}},
        {L"--ui list --folder work", {"n1", "n3"}},
        {L"--ui list --folder WORK --query plan", {"n3"}},
        {L"--ui list --trash 1", {"t1"}},
        {L"--ui list --trash yes --folder work --query abc", {"t1"}},
        {L"--ui list --trash no", {"n1", "n2", "n3", "n4"}},
    };
    for (const auto& c : cases) {
        const Json answer = UiOk(c.line);
        EXPECT_EQ(NoteIds(answer.Get("notes")), c.ids) << WideToUtf8(c.line);
        EXPECT_EQ(answer.Get("count").AsInt(), static_cast<int64_t>(c.ids.size())) << WideToUtf8(c.line);
    }
    // The folder comes back as typed although it matches in any case, and the value of q comes
    // back under query. No trashed note contains plan, so this also shows that an empty result is
    // a success.
    const Json echoed = UiOk(L"--ui list --folder WORK --q plan --trash TRUE");
    EXPECT_EQ(echoed.Get("folder"), J("\"WORK\""));
    EXPECT_EQ(echoed.Get("query"), J("\"plan\""));
    EXPECT_EQ(echoed.Get("trash"), J("true"));
}

TEST_F(NoteCommands, GetFindsIdsInAnyCaseAndInTheTrash) {
    WriteNoteFile(StoredNote("Note-A", "f", "active"));
    WriteNoteFile(StoredNote("note-t", "", "trashed"), true);
    // The id is asked for as NOTE-a, and the note in the answer carries its stored spelling,
    // Note-A.
    const Json active = UiOk(L"--ui get --id NOTE-a");
    EXPECT_EQ(active.Get("trash"), J("false"));
    EXPECT_EQ(active.Get("note"),
              J(R"({"id":"Note-A","folder":"f","body":"active","color":"FFF2A8","x":30,"y":40,
        "w":320,"h":240,"alpha":235,"top":true,"rollup":false,"fontFace":"Microsoft YaHei UI","fontSize":12,
        "alarm":"","created":"2024-01-05T09:30:11","modified":"2024-01-05T09:30:11"})"));
    const Json trashed = UiOk(L"--ui get --id NOTE-T");
    EXPECT_EQ(trashed.Get("trash"), J("true"));
    EXPECT_EQ(trashed.Get("note").Get("body"), J("\"trashed\""));
    // An unknown id, no id option and an id option without a value end in the same answer: a
    // lacking id counts as a note that is not found, not as bad arguments.
    for (const wchar_t* line : {L"--ui get --id nope", L"--ui get", L"--ui get --id"}) {
        const HookAnswer missing = Ui(line);
        EXPECT_EQ(missing.code, 2);
        EXPECT_EQ(missing.text, R"({"ok":false,"errorCode":"not_found","message":"note not found"})");
    }
}

TEST_F(NoteCommands, CreateDefaultsCascadeAndWindow) {
    // The state command initialises the engine first, so the events cleared next are those of the
    // start-up and what is counted later comes from the create. No note may exist yet, or the
    // first one would not get the cascade's start at 180, 140.
    ASSERT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 0);
    ClearEvents();
    const Json first = UiOk(L"--ui create");
    const Json note = first.Get("note");
    EXPECT_EQ(first.Get("id"), note.Get("id"));
    EXPECT_EQ(first.Get("opened"), J("true"));
    EXPECT_EQ(note.Get("body"), J("\"新便笺\""));
    EXPECT_EQ(note.Get("color"), J("\"FFF2A8\""));
    EXPECT_EQ(note.Get("x").AsInt(), 180);
    EXPECT_EQ(note.Get("y").AsInt(), 140);
    EXPECT_EQ(note.Get("w").AsInt(), 320);
    EXPECT_EQ(note.Get("h").AsInt(), 240);
    EXPECT_EQ(note.Get("alpha").AsInt(), 235);
    EXPECT_EQ(note.Get("top"), J("true"));
    EXPECT_EQ(note.Get("folder"), J("\"\""));
    EXPECT_EQ(note.Get("created"), note.Get("modified"));
    EXPECT_GE(CountEvents(kChangedEvent), 1);
    const std::string id = note.Get("id").AsString();
    HWND window = NoteWindowHandle(id);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 180);
    EXPECT_EQ(rect.top, 140);
    EXPECT_EQ(ParsedFile(ReadNote(id)).body, "新便笺");

    // The second note does not land on the first: the first free place to its right.
    const Json second = UiOk(L"--ui create --body second");
    // The first note covers x from 180 to 500, so 504 leaves a gap of 4 pixels beside it. The free
    // place starts at the top of the screen, which is why y is 0 and not the first note's 140.
    EXPECT_EQ(second.Get("note").Get("x").AsInt(), 504);
    EXPECT_EQ(second.Get("note").Get("y").AsInt(), 0);
    EXPECT_EQ(OpenWindowCount(), 2);
}

// New notes without a place of their own go where they cover no other note and not the shown manager; the
// manager moved over the cascade's start keeps the next note off it too.
TEST_F(NoteCommands, NewNotesCoverNeitherOtherNotesNorTheShownManager) {
    StartManager(true);
    UiOk(L"--ui init");
    // The manager now covers x from 150 to 550 and y from 100 to 400, so a note of 320 by 240 at
    // the cascade's start of 180, 140 would lie on it. The rectangle is read back below, as the
    // window may not take exactly the size asked for.
    ASSERT_TRUE(::SetWindowPos(Manager(), nullptr, 150, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE));
    RECT manager{};
    ::GetWindowRect(Manager(), &manager);
    std::vector<RECT> boxes;
    for (int i = 0; i < 4; ++i) {
        const Json note = UiOk(L"--ui create --body n" + std::to_wstring(i)).Get("note");
        const auto at = [&](const char* key) { return static_cast<LONG>(note.Get(key).AsInt()); };
        // The size is added to the position as it stands, which takes one unit of the note's size
        // as one pixel of the screen.
        const RECT box{at("x"), at("y"), at("x") + at("w"), at("y") + at("h")};
        RECT both{};
        // IntersectRect gives zero when the two share no area. Right and bottom edges are
        // exclusive, so boxes that merely touch pass. The output rectangle is needed for the call
        // and is not read.
        EXPECT_FALSE(::IntersectRect(&both, &box, &manager)) << "note " << i << " on the manager";
        for (const RECT& other : boxes)
            EXPECT_FALSE(::IntersectRect(&both, &box, &other)) << "note " << i << " on another";
        boxes.push_back(box);
    }
    // Placed by the caller, a note goes where it is told.
    const Json told = UiOk(L"--ui create --x 180 --y 140").Get("note");
    EXPECT_EQ(told.Get("x").AsInt(), 180);
    EXPECT_EQ(told.Get("y").AsInt(), 140);
}

TEST_F(NoteCommands, CreateArgumentsMinimumsColoursAndFolders) {
    struct Case {
        const wchar_t* line;
        const char* body;
        int w, h, alpha;
        const char* color;
    };
    // Values out of range are moved to the nearest limit, not refused: a width of 50 becomes 120,
    // a height of 20 becomes 80, and an alpha of 300 or 3 becomes 255 or 30. An empty body or
    // colour counts as not given, body wins over text, and a colour loses its # and is answered in
    // capitals.
    const Case cases[] = {
        {L"--ui create --body \"\"", "新便笺", 320, 240, 235, "FFF2A8"},
        {L"--ui create --text \"from text\"", "from text", 320, 240, 235, "FFF2A8"},
        {L"--ui create --body b --text t", "b", 320, 240, 235, "FFF2A8"},
        {L"--ui create --w 50 --h 20 --alpha 300", "新便笺", 120, 80, 255, "FFF2A8"},
        {L"--ui create --alpha 3 --color #ffcc00", "新便笺", 320, 240, 30, "FFCC00"},
        {L"--ui create --color FFCC00", "新便笺", 320, 240, 235, "FFCC00"},
        {L"--ui create --color \"\"", "新便笺", 320, 240, 235, "FFF2A8"},
    };
    for (const auto& c : cases) {
        const Json answer = UiOk(c.line);
        const Json& note = answer.Get("note");
        EXPECT_EQ(note.Get("body").AsString(), c.body) << WideToUtf8(c.line);
        EXPECT_EQ(note.Get("w").AsInt(), c.w) << WideToUtf8(c.line);
        EXPECT_EQ(note.Get("h").AsInt(), c.h) << WideToUtf8(c.line);
        EXPECT_EQ(note.Get("alpha").AsInt(), c.alpha) << WideToUtf8(c.line);
        EXPECT_EQ(note.Get("color").AsString(), c.color) << WideToUtf8(c.line);
        // What the window saved afterwards keeps the command's values.
        const NoteRecord saved = ParsedFile(ReadNote(note.Get("id").AsString()));
        EXPECT_EQ(saved.body, c.body) << WideToUtf8(c.line);
        EXPECT_EQ(saved.alpha, c.alpha) << WideToUtf8(c.line);
    }
    const Json withFolder =
        UiOk(L"--ui create --folder \"My Work\" --top 0 --x 10 --y 20 --alarm \"2030-01-01T08:00\"");
    EXPECT_EQ(withFolder.Get("note").Get("folder"), J("\"My Work\""));
    EXPECT_EQ(withFolder.Get("note").Get("top"), J("false"));
    EXPECT_EQ(withFolder.Get("note").Get("x").AsInt(), 10);
    EXPECT_EQ(withFolder.Get("note").Get("alarm"), J("\"2030-01-01T08:00\""));
    // Creating a note in a folder also puts that folder in the page's list. The notes of the cases
    // above had no folder, so My Work stands alone.
    EXPECT_EQ(UiOk(L"--ui state").Get("folders"), J(R"(["My Work"])"));
}

TEST_F(NoteCommands, UpdateChangesFileAndOpenWindow) {
    // The stored size of 100 by 50 is below the minimums, so an update that names nothing but the
    // id has something to correct: 120 by 80.
    NoteRecord small = StoredNote("u1", "", "before");
    small.w = 100;
    small.h = 50;
    WriteNoteFile(small);
    UiOk(L"--ui init");  // opens the window of u1
    ClearEvents();

    // Only the id: the minimums apply and modified moves on.
    const Json bare = UiOk(L"--ui update --id U1");
    EXPECT_EQ(bare.Get("id"), J("\"u1\""));
    EXPECT_EQ(bare.Get("note").Get("w").AsInt(), 120);
    EXPECT_EQ(bare.Get("note").Get("h").AsInt(), 80);
    EXPECT_EQ(bare.Get("note").Get("body"), J("\"before\""));
    EXPECT_NE(bare.Get("note").Get("modified").AsString(), "2024-01-05T09:30:11");
    // The file and the open window both change, yet the page is to hear of one update once.
    EXPECT_EQ(CountEvents(kChangedEvent), 1);

    const Json changed = UiOk(L"--ui update --id u1 --body \"after text\" --color #102030 --folder Home");
    EXPECT_EQ(changed.Get("note").Get("body"), J("\"after text\""));
    EXPECT_EQ(changed.Get("note").Get("color"), J("\"102030\""));
    const NoteRecord saved = ParsedFile(ReadNote("u1"));
    EXPECT_EQ(saved.body, "after text");
    // The command and the answer write the colour as red, green, blue, while the record holds a
    // COLORREF with red in the lowest byte. So 10 20 30 in the text is 0x302010 in the record.
    EXPECT_EQ(saved.color, 0x302010u);
    EXPECT_EQ(saved.folder, "Home");
    HWND window = NoteWindowHandle("u1");
    ASSERT_NE(window, nullptr);
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"after text");
    EXPECT_EQ(UiOk(L"--ui state").Get("folders"), J(R"(["Home"])"));
}

// Update looks among the active notes alone, unlike get, which also finds a trashed one. The last
// check shows that the refused update left the trashed file as it was.
TEST_F(NoteCommands, UpdateOfATrashedOrMissingIdFails) {
    WriteNoteFile(StoredNote("t1", "", "trashed"), true);
    for (const wchar_t* line : {L"--ui update --id t1 --body x", L"--ui update --id nope", L"--ui update"}) {
        const HookAnswer answer = Ui(line);
        EXPECT_EQ(answer.code, 2);
        EXPECT_EQ(answer.text, R"({"ok":false,"errorCode":"not_found","message":"active note not found"})");
    }
    EXPECT_EQ(ParsedFile(ReadNote("t1", true)).body, "trashed");
}

// The notes open1 and open2 are on disk when init runs, so it opens their windows. The steps build
// on each other: plain1 is put into the trash first, and the last delete finds it there, with
// permanent 0 deciding the answer over forever 1.
TEST_F(NoteCommands, DeleteVariants) {
    WriteNoteFile(StoredNote("open1", "", "has a window"));
    WriteNoteFile(StoredNote("open2", "", "has a window too"));
    UiOk(L"--ui init");
    WriteNoteFile(StoredNote("plain1", "", "no window"));
    WriteNoteFile(StoredNote("plain2", "", "no window"));
    WriteNoteFile(StoredNote("trashed1", "", "in trash"), true);

    // Not permanent, no window: into the trash.
    EXPECT_EQ(UiOk(L"--ui delete --id PLAIN1"), J(R"({"ok":true,"id":"plain1","permanent":false})"));
    EXPECT_FALSE(NoteFileExists("plain1"));
    EXPECT_TRUE(NoteFileExists("plain1", true));
    // Not permanent, open window: the window saves, moves its note and closes.
    EXPECT_EQ(UiOk(L"--ui delete --id open1"), J(R"({"ok":true,"id":"open1","permanent":false})"));
    EXPECT_EQ(NoteWindowHandle("open1"), nullptr);
    EXPECT_TRUE(NoteFileExists("open1", true));
    // A trashed note is always deleted for good, and answers permanent false.
    EXPECT_EQ(UiOk(L"--ui delete --id trashed1"), J(R"({"ok":true,"id":"trashed1","permanent":false})"));
    EXPECT_FALSE(NoteFileExists("trashed1", true));
    // Permanent: no file anywhere; an open window goes without saving.
    EXPECT_EQ(UiOk(L"--ui delete --id plain2 --permanent 1"),
              J(R"({"ok":true,"id":"plain2","permanent":true})"));
    EXPECT_FALSE(NoteFileExists("plain2"));
    EXPECT_FALSE(NoteFileExists("plain2", true));
    EXPECT_EQ(UiOk(L"--ui delete --id open2 --forever yes"),
              J(R"({"ok":true,"id":"open2","permanent":true})"));
    EXPECT_EQ(NoteWindowHandle("open2"), nullptr);
    EXPECT_FALSE(NoteFileExists("open2"));
    EXPECT_FALSE(NoteFileExists("open2", true));
    // permanent wins over forever.
    EXPECT_EQ(UiOk(L"--ui delete --id plain1 --permanent 0 --forever 1"),
              J(R"({"ok":true,"id":"plain1","permanent":false})"));
    EXPECT_EQ(OpenWindowCount(), 0);

    const HookAnswer missing = Ui(L"--ui delete --id nope");
    EXPECT_EQ(missing.text, R"({"ok":false,"errorCode":"not_found","message":"note not found"})");
}

TEST_F(NoteCommands, PermanentDeleteOfAFocusedWindowLeavesNoFile) {
    WriteNoteFile(StoredNote("typing", "", "being typed"));
    UiOk(L"--ui init");
    // The note went into the trash behind the engine's back while its window stayed open, with the user
    // typing in it. Moved on the engine thread, so that the watch's notice of the move cannot close the
    // window before it has the focus.
    bool moved = false, focused = false;
    OnEngine([&] {
        moved = ::MoveFileW(NotePath("typing").c_str(), NotePath("typing", true).c_str()) != 0;
        if (NoteWindow* note = FindNoteWindow("typing")) {
            ::SetForegroundWindow(note->window);
            ::SetFocus(note->edit);
            // Focus belongs to a thread's input queue: SetFocus and GetFocus work on the windows
            // of the calling thread, so both have to run on the engine thread, which owns the
            // edit.
            focused = ::GetFocus() == note->edit;
        }
    });
    // The flags are checked out here because an ASSERT inside the lambda would leave just the
    // lambda. If no window was found, focused is still false and the test stops before it could
    // pass without testing anything.
    ASSERT_TRUE(moved);
    ASSERT_TRUE(focused);
    EXPECT_EQ(UiOk(L"--ui delete --id typing --permanent 1"),
              J(R"({"ok":true,"id":"typing","permanent":true})"));
    OnEngine([] {});  // whatever the closing window queued has run
    EXPECT_EQ(NoteWindowHandle("typing"), nullptr);
    EXPECT_FALSE(NoteFileExists("typing", true));
    EXPECT_FALSE(NoteFileExists("typing")) << "the closing window must not write the note back";
}

TEST_F(NoteCommands, FailedDeleteStillPushesTheChangedEvent) {
    WriteNoteFile(StoredNote("y", "", "no window"));
    UiOk(L"--ui init");
    // Its window closed by the user: the store moves the file itself (a note arriving on disk would open a
    // window of its own). No trash folder to move into: a file stands where it should be.
    OnEngine([&] { ::SendMessageW(FindNoteWindow("y")->window, WM_CLOSE, 0, 0); });
    // RemoveDirectoryW removes an empty folder only, so this needs a trash that nothing has gone
    // into yet. If it failed, the move would find its folder and the delete would succeed.
    ASSERT_TRUE(::RemoveDirectoryW(TrashFolder().c_str()));
    ASSERT_TRUE(WriteFileBytes(TrashFolder(), "not a folder"));
    ClearEvents();
    const HookAnswer failed = Ui(L"--ui delete --id y");
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.text, R"({"ok":false,"errorCode":"delete_failed","message":"failed to delete note"})");
    // A delete that found its note tells the page even when the move failed, so the page reads the
    // state again. An id that matches nothing, as below, pushes no event.
    EXPECT_EQ(Events(), std::vector<std::string>{kChangedEvent});
    ClearEvents();
    Ui(L"--ui delete --id nothing-here");
    EXPECT_TRUE(Events().empty());
}

// Here the note has an open window, which does the move itself, so its failure has to come back
// through the window to the command and not be answered as a success.
TEST_F(NoteCommands, DeleteOfAnOpenNoteFailsWhenTheMoveFails) {
    WriteNoteFile(StoredNote("open1", "", "stays"));
    UiOk(L"--ui init");
    // No trash folder to move into: a file stands where it should be.
    ASSERT_TRUE(::RemoveDirectoryW(TrashFolder().c_str()));
    ASSERT_TRUE(WriteFileBytes(TrashFolder(), "not a folder"));
    // The answer tells what happened: the note is still there.
    const HookAnswer failed = Ui(L"--ui delete --id open1");
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.text, R"({"ok":false,"errorCode":"delete_failed","message":"failed to delete note"})");
    EXPECT_NE(NoteWindowHandle("open1"), nullptr);  // a failed move keeps the window open
    EXPECT_TRUE(NoteFileExists("open1"));
}

TEST_F(NoteCommands, RestoreByRequestedIdOpensTheRestoredNote) {
    UiOk(L"--ui init");
    WriteNoteFile(StoredNote("r1", "", "restore me"), true);
    ClearEvents();
    EXPECT_EQ(UiOk(L"--ui restore --id r1"), J(R"({"ok":true,"id":"r1","opened":true})"));
    EXPECT_TRUE(NoteFileExists("r1"));
    EXPECT_FALSE(NoteFileExists("r1", true));
    EXPECT_NE(NoteWindowHandle("r1"), nullptr);
    // Moving the file and opening its window make one event together, not one each.
    EXPECT_EQ(Events(), std::vector<std::string>{kChangedEvent});

    // The answer echoes the id exactly as asked; the file is found whatever the letter case.
    WriteNoteFile(StoredNote("r2", "", "case"), true);
    EXPECT_EQ(UiOk(L"--ui restore --id R2"), J(R"({"ok":true,"id":"R2","opened":true})"));
    EXPECT_NE(NoteWindowHandle("r2"), nullptr);

    // The note r1 is active again by now. Restore looks in the trash alone, so a second call
    // fails, where open would take the active note.
    const HookAnswer missing = Ui(L"--ui restore --id r1");
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.text, R"({"ok":false,"errorCode":"not_found","message":"note not found in trash"})");
}

// The restored window is the note of the restored file, known by that file's name whatever id it carries
// inside, or its saves would make a second file named after the inner id.
TEST_F(NoteCommands, RestoredNoteIsKnownByItsFileNameWhateverItsInnerId) {
    UiOk(L"--ui init");
    // The last argument names the file, so outer.note carries the id inner. The id of the next one
    // is a relative path: used as a file name, it would lead out of the notes folder.
    WriteNoteFile(StoredNote("inner", "", "restored text"), true, L"outer");
    WriteNoteFile(StoredNote("..\\elsewhere", "", "odd inner id"), true, L"plain");
    for (const char* id : {"outer", "plain"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(UiOk(L"--ui restore --id " + Utf8ToWide(id)),
                  J(std::string(R"({"ok":true,"id":")") + id + R"(","opened":true})"));
        ASSERT_NE(NoteWindowHandle(id), nullptr);
    }
    EXPECT_EQ(OpenWindowIds(), (std::vector<std::string>{"outer", "plain"}));
    wchar_t title[64] = {};
    ::GetWindowTextW(NoteWindowHandle("outer"), title, 64);
    EXPECT_STREQ(title, L"restored text");
    EXPECT_EQ(NoteIds(UiOk(L"--ui list").Get("notes")), (std::vector<std::string>{"outer", "plain"}));
    UiOk(L"--ui update --id outer --body changed");
    // A save under the inner id would have made this file and left outer with its old text.
    EXPECT_FALSE(NoteFileExists("inner"));
    EXPECT_EQ(UiOk(L"--ui get --id outer").Get("note").Get("body").AsString(), "changed");
}

TEST_F(NoteCommands, RestoreOverAnOpenNoteKeepsOneWindow) {
    WriteNoteFile(StoredNote("dup", "", "active text"));
    UiOk(L"--ui init");
    WriteNoteFile(StoredNote("dup", "", "trashed text"), true);
    // An active note and a trashed one share the id. The restored text takes the active one's
    // place, and the window that was already open must show it, with no second window beside it.
    EXPECT_EQ(UiOk(L"--ui restore --id dup"), J(R"({"ok":true,"id":"dup","opened":true})"));
    EXPECT_EQ(OpenWindowIds(), std::vector<std::string>{"dup"});
    wchar_t title[64] = {};
    ::GetWindowTextW(NoteWindowHandle("dup"), title, 64);
    EXPECT_STREQ(title, L"trashed text");
}

TEST_F(NoteCommands, OpenRestoresTrashedNotesAndRaisesOpenOnes) {
    WriteNoteFile(StoredNote("o1", "", "open already"));
    WriteNoteFile(StoredNote("o3", "", "closed"));
    UiOk(L"--ui init");
    // o3's window closed by the user (a note arriving on disk would open one of its own).
    OnEngine([&] { ::SendMessageW(FindNoteWindow("o3")->window, WM_CLOSE, 0, 0); });
    WriteNoteFile(StoredNote("o2", "", "in trash"), true);

    // The handle is kept to show that open raises the window that is there. A window closed and
    // made anew would pass the count below but have another handle.
    HWND before = NoteWindowHandle("o1");
    ASSERT_NE(before, nullptr);
    ClearEvents();
    // Open answers with the stored id, o1 for O1, where restore echoes the id as asked. The
    // changed event comes even though nothing was restored.
    EXPECT_EQ(UiOk(L"--ui open --id O1"), J(R"({"ok":true,"id":"o1","opened":true,"restored":false})"));
    EXPECT_EQ(NoteWindowHandle("o1"), before);
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{kChangedEvent});

    EXPECT_EQ(UiOk(L"--ui open --id o2"), J(R"({"ok":true,"id":"o2","opened":true,"restored":true})"));
    EXPECT_TRUE(NoteFileExists("o2"));
    EXPECT_FALSE(NoteFileExists("o2", true));
    EXPECT_NE(NoteWindowHandle("o2"), nullptr);

    EXPECT_EQ(UiOk(L"--ui open --id o3"), J(R"({"ok":true,"id":"o3","opened":true,"restored":false})"));
    EXPECT_EQ(OpenWindowCount(), 3);

    const HookAnswer missing = Ui(L"--ui open --id nope");
    EXPECT_EQ(missing.text, R"({"ok":false,"errorCode":"not_found","message":"note not found"})");
}

TEST_F(NoteCommands, OpenOfATrashedNoteThatCannotComeBack) {
    UiOk(L"--ui init");
    // A folder of the note's name among the notes: the file cannot be moved back.
    WriteNoteFile(StoredNote("x", "", "stuck"), true);
    // A directory cannot be replaced by moving a file onto its name, so the restore is bound to
    // fail while x is still found in the trash.
    ASSERT_TRUE(::CreateDirectoryW((NotesFolder() + L"\\x.note").c_str(), nullptr));
    ClearEvents();
    const HookAnswer failed = Ui(L"--ui open --id x");
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.text, R"({"ok":false,"errorCode":"restore_failed","message":"failed to restore note"})");
    // Unlike a failed delete, a failed restore pushes nothing to the page, and no window opens for
    // a note that is still in the trash.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(NoteCommands, EmptyTrashCountsAndTellsThePage) {
    WriteNoteFile(StoredNote("t1", "", "a"), true);
    WriteNoteFile(StoredNote("t2", "", "b"), true);
    UiOk(L"--ui init");
    ClearEvents();
    EXPECT_EQ(UiOk(L"--ui emptyTrash"), J(R"({"ok":true,"deleted":2})"));
    EXPECT_EQ(Events(), std::vector<std::string>{kChangedEvent});
    // Emptying an empty trash is a success with a count of 0, not an error.
    EXPECT_EQ(UiOk(L"--ui empty_trash"), J(R"({"ok":true,"deleted":0})"));
}

TEST_F(NoteCommands, ShowShowsTheManagerAndPushesShow) {
    StartManager(false);
    WriteNoteFile(StoredNote("a", "", "x"));  // with a note the first command hides the manager
    UiOk(L"--ui init");
    EXPECT_FALSE(ManagerVisible());
    // The events of the start-up are dropped here, so the exact comparison below shows that show
    // pushes its own event and no changed event.
    ClearEvents();
    EXPECT_EQ(UiOk(L"--ui show"), J(R"({"ok":true,"managerVisible":true})"));
    EXPECT_TRUE(ManagerVisible());
    EXPECT_EQ(Events(), std::vector<std::string>{kShowEvent});
    EXPECT_EQ(UiOk(L"--ui status").Get("managerVisible"), J("true"));
}

TEST_F(NoteCommands, ShowWithoutManagerWindowStillPushesShow) {
    UiOk(L"--ui init");
    ClearEvents();
    // No manager was started in this test. The member tells whether a manager is really visible,
    // not that showing it was asked for, and the command still succeeds.
    EXPECT_EQ(UiOk(L"--ui show"), J(R"({"ok":true,"managerVisible":false})"));
    EXPECT_EQ(Events(), std::vector<std::string>{kShowEvent});
}

}  // namespace
}  // namespace dj::test
