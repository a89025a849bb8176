// The engine's index of the note folders and how it follows the disk, with the real engine thread, real note
// windows and real files changed behind its back: answers equal a fresh listing of the folders, outside
// changes reach the listing and the open windows, the engine's own writes are not taken for outside ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "api/json_writer.h"
#include "commands/note_json.h"
#include "engine/api_request_traffic.h"
#include "engine/engine_api_request.h"
#include "engine/note_sync.h"
#include "notes/note_format.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "support/hook_fixture.h"
#include "support/temp_folder.h"
#include "support/test_note.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace dj::test {
namespace {

// Writes ahead of each note change in the backlog case: far more notifications than the Wine server takes
// while a command travels to the engine, and few enough for the system's queue of them (16,384 by default).
constexpr int kBacklogWrites = 4000;
constexpr size_t kBacklogNameLength = 180;
constexpr int kBacklogCallers = 8;

struct ChangeNotificationTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::FindCloseChangeNotification(h); }
};

NoteRecord Note(const std::string& id, const std::string& body, const std::string& folder = "") {
    NoteRecord n = TestNote(id, body, {60, 70, 320, 240}, folder);
    n.created = "2024-01-05T09:30:11";
    n.modified = "2024-01-05T09:30:11";
    return n;
}

// What a listing of the folders themselves gives, in the form the answers carry.
Json FreshListing(const std::wstring& base, bool trash) {
    std::vector<NoteRecord> notes;
    NoteStore store(base);
    trash ? store.ListTrash(notes) : store.ListNotes(notes);
    JsonWriter writer;
    writer.BeginArray();
    for (const NoteRecord& note : notes) WriteNoteJson(writer, note);
    writer.EndArray();
    return J(writer.text);
}

// Generous, since every step must only happen "soon" on a loaded machine.
bool Eventually(const std::function<bool()>& done, DWORD boundMs = 15000) {
    return WaitUntil(done, boundMs);
}

bool WriteAt(const std::wstring& path, const std::string& bytes) {
    return WriteFileBytes(path, bytes);
}

ApiEnvelope Request(const std::string& cmd, std::initializer_list<std::pair<const char*, std::string>> args) {
    ApiEnvelope request;
    request.cmd = cmd;
    for (const auto& [key, value] : args) request.args.SetString(key, value);
    return request;
}

class NoteSyncTest : public HookTest {
  protected:
    std::wstring Base() const { return NotesFolder().substr(0, NotesFolder().size() - 6); }
    std::wstring InNotes(const std::wstring& name) const { return NotesFolder() + L"\\" + name; }

    Json List(bool trash = false) {
        return UiOk(std::wstring(L"--ui list --limit 2000") + (trash ? L" --trash 1" : L"")).Get("notes");
    }
    std::vector<std::string> ListedIds() { return NoteIds(List()); }
    bool Listed(const std::string& id) {
        const std::vector<std::string> ids = ListedIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::string ListedBody(const std::string& id) {
        const Json listing = List();
        for (const Json& note : listing.Items())
            if (note.Get("id").AsString() == id) return note.Get("body").AsString();
        return "<none>";
    }
    std::string WindowText(const std::string& id) {
        std::string text = "<no window>";
        OnEngine([&] {
            if (NoteWindow* note = FindNoteWindow(id)) {
                wchar_t buffer[4096] = {};
                ::GetWindowTextW(note->edit, buffer, 4096);
                text = WideToUtf8(buffer);
            }
        });
        return text;
    }
    // Types into the note's text as a user would: the text changes, the autosave pause starts.
    void Type(const std::string& id, const std::string& text) {
        OnEngine([&] {
            if (NoteWindow* note = FindNoteWindow(id)) ::SetWindowTextW(note->edit, Utf8ToWide(text).c_str());
        });
    }
    // Holds the engine thread, from a thread of its own, until done says so (10 s at most); returns once the
    // hold has begun. Join the thread once the requests are sent.
    std::thread HoldEngineUntil(std::function<bool()> done) {
        auto holding = std::make_shared<std::atomic<bool>>(false);
        std::thread holder([this, holding, done = std::move(done)] {
            OnEngine([&] {
                *holding = true;
                for (int i = 0; i < 2000 && !done(); ++i) ::Sleep(5);
            });
        });
        while (!*holding) ::Sleep(5);
        return holder;
    }
    // The same until count API requests wait in its queue.
    std::thread HoldEngineUntilQueued(int count) {
        return HoldEngineUntil([count] { return EngineApiRequestsWaiting() >= count; });
    }
    // API requests from several clients at once, as the pipe server hands them over, all queued on the engine
    // thread before the first runs; the results in the order given.
    std::vector<CommandResult> RunQueued(const std::vector<ApiEnvelope>& requests) {
        std::vector<CommandResult> results(requests.size());
        std::thread holder = HoldEngineUntilQueued(static_cast<int>(requests.size()));
        std::vector<std::thread> clients;
        for (size_t i = 0; i < requests.size(); ++i)
            clients.emplace_back([&, i] { HandleApiRequest(requests[i], results[i], nullptr); });
        for (auto& client : clients) client.join();
        holder.join();
        return results;
    }
    // The two ways a command reaches the engine, each sending cmd about a note (with one more argument, when
    // given) and giving the text of the note it answers: its error code when it fails ("not_found" for no
    // such note).
    struct Sender {
        const char* name;
        std::function<std::string(const std::string& id)> bodyOf;
    };
    std::vector<Sender> Senders(const std::string& cmd = "get", const std::string& key = "",
                                const std::string& value = "") {
        const std::wstring option = key.empty() ? L"" : L" --" + Utf8ToWide(key) + L" " + Utf8ToWide(value);
        return {
            {"page command",
             [this, cmd, option](const std::string& id) {
                 const HookAnswer answer =
                     Ui(L"--ui " + Utf8ToWide(cmd) + option + L" --id " + Utf8ToWide(id));
                 return answer.json.Get("ok").AsBool() ? answer.json.Get("note").Get("body").AsString()
                                                       : answer.json.Get("errorCode").AsString();
             }},
            {"API request",
             [cmd, key, value](const std::string& id) {
                 ApiEnvelope request = Request(cmd, {{"id", id}});
                 if (!key.empty()) request.args.SetString(key, value);
                 CommandResult result;
                 if (!HandleApiRequest(request, result, nullptr)) return std::string("unsent");
                 return result.ok ? J(result.data).Get("note").Get("body").AsString() : result.code;
             }},
        };
    }
    bool AnswersMatchTheFolders() {
        const Json state = UiOk(L"--ui state");
        return List(false) == FreshListing(Base(), false) && List(true) == FreshListing(Base(), true) &&
               state.Get("notes") == FreshListing(Base(), false) &&
               state.Get("trash") == FreshListing(Base(), true);
    }
};

// Names in every order and case, inner ids that differ from the name, are unusable, are missing or repeat,
// files the listing leaves out: the answers are those of a fresh listing, before and after the engine's own
// changes.
TEST_F(NoteSyncTest, AnswersAreThoseOfAFreshListing) {
    for (const char* id : {"b", "A", "a-b", "a", "Zed", "z_9", "m.n", "20240105093011-007"})
        WriteNoteFile(Note(id, std::string("body of ") + id, id[0] == 'a' ? "Work" : ""));
    WriteNoteFile(Note("inner", "named differently"), false, L"outer");
    WriteNoteFile(Note("dup", "first copy"), false, L"dup");
    WriteNoteFile(Note("dup", "second copy"), false, L"dup - Copy");
    WriteNoteFile(Note("bad/id", "unusable inner id"), false, L"plain");
    ASSERT_TRUE(WriteAt(InNotes(L"noid.note"), "just text, no header"));
    ASSERT_TRUE(WriteAt(InNotes(L"empty.note"), ""));
    ASSERT_TRUE(WriteAt(InNotes(L"other.txt"), "DESKJOTTER/1\r\nid=other\r\n---\r\nx"));
    WriteNoteFile(Note("t1", "trashed"), true);
    WriteNoteFile(Note("T0", "trashed too"), true);
    UiOk(L"--ui init");
    bool indexed = false;
    OnEngine([&] { indexed = CommandNoteIndex() != nullptr; });
    EXPECT_TRUE(indexed) << "the file system's order was not the one the index keeps";
    EXPECT_TRUE(AnswersMatchTheFolders());
    // A lookup by id finds what the first listed note of that id holds.
    std::string firstDup;
    const Json fresh = FreshListing(Base(), false);
    for (const Json& note : fresh.Items())
        if (firstDup.empty() && note.Get("id").AsString() == "dup") firstDup = note.Get("body").AsString();
    EXPECT_EQ(UiOk(L"--ui get --id DUP").Get("note").Get("body").AsString(), firstDup);

    const std::string created = UiOk(L"--ui create --body fresh --folder Work").Get("id").AsString();
    UiOk(L"--ui update --id b --body changed --color 00FF00");
    UiOk(L"--ui delete --id Zed");
    UiOk(L"--ui delete --id t1 --permanent 1");
    UiOk(L"--ui restore --id T0");
    UiOk(L"--ui update --id " + Utf8ToWide(created) + L" --alarm 2030-01-01T09:00");
    EXPECT_TRUE(AnswersMatchTheFolders());
    UiOk(L"--ui emptyTrash");
    EXPECT_TRUE(AnswersMatchTheFolders());
    const Json status = UiOk(L"--ui status");
    EXPECT_EQ(static_cast<size_t>(status.Get("noteCount").AsInt()),
              FreshListing(Base(), false).Items().size());
    EXPECT_EQ(status.Get("trashCount").AsInt(), 0);
}

// A change completed before a command is sent is in that command's answer, every time: for the page's
// commands, whose sync asks the watch on the engine thread, and for API requests, which ask for their round
// as they arrive and only collect it there.
TEST_F(NoteSyncTest, AChangeMadeJustBeforeACommandIsInItsAnswer) {
    UiOk(L"--ui init");
    for (const Sender& sender : Senders()) {
        for (int i = 0; i < 30; ++i) {
            const std::string id = std::string("quick") + sender.name[0] + std::to_string(i);
            WriteNoteFile(Note(id, "v1"));
            EXPECT_EQ(sender.bodyOf(id), "v1") << sender.name << " " << i;
            WriteNoteFile(Note(id, "v2"));
            EXPECT_EQ(sender.bodyOf(id), "v2") << sender.name << " " << i;
            ASSERT_TRUE(::DeleteFileW(NotePath(id).c_str()));
            EXPECT_EQ(sender.bodyOf(id), "not_found") << sender.name << " " << i;
        }
    }
}

// An update answers with its one note, and it starts from what that note's file holds as it is sent: an
// edit made just before is the text it keeps (and no conflict copy), a delete or a trash is "not_found", a
// restore finds the note. Both roads, many times, since the watch's report of the change is still on its way.
TEST_F(NoteSyncTest, AnUpdateStartsFromWhatItsNoteFileHoldsJustBeforeIt) {
    UiOk(L"--ui init");
    struct Row {
        const char* name;
        bool startsInTrash;
        std::function<void(const std::string& id)> outside;
        std::string answered;  // the body answered, or the error code
    };
    const auto move = [this](const std::string& id, bool toTrash) {
        ASSERT_TRUE(::MoveFileExW(NotePath(id, !toTrash).c_str(), NotePath(id, toTrash).c_str(), 0));
    };
    const std::vector<Row> rows = {
        {"no change", false, [](const std::string&) {}, "v1"},
        {"edit", false, [this](const std::string& id) { WriteNoteFile(Note(id, "v2")); }, "v2"},
        {"delete", false, [this](const std::string& id) { ASSERT_TRUE(::DeleteFileW(NotePath(id).c_str())); },
         "not_found"},
        {"trash", false, [&move](const std::string& id) { move(id, true); }, "not_found"},
        {"restore", true, [&move](const std::string& id) { move(id, false); }, "v1"},
    };
    const std::vector<Sender> roads = Senders("update", "color", "00FF00");
    std::set<std::string> made;
    for (size_t r = 0; r < roads.size(); ++r) {
        const Sender& road = roads[r];
        for (size_t w = 0; w < rows.size(); ++w) {
            const Row& row = rows[w];
            for (int i = 0; i < 10; ++i) {
                const std::string id =
                    "upd" + std::to_string(r) + std::to_string(w) + "-" + std::to_string(i);
                made.insert(id);
                WriteNoteFile(Note(id, "v1"), row.startsInTrash);
                // Known to the engine as written, before the change it does not know of yet.
                const std::vector<std::string> known = NoteIds(List(row.startsInTrash));
                ASSERT_NE(std::find(known.begin(), known.end(), id), known.end())
                    << road.name << ", " << row.name;
                row.outside(id);
                EXPECT_EQ(road.bodyOf(id), row.answered) << road.name << ", " << row.name << " " << i;
            }
        }
    }
    for (const std::string& id : ListedIds()) EXPECT_EQ(made.count(id), 1u) << "not one of ours: " << id;
    EXPECT_TRUE(AnswersMatchTheFolders());
}

// Under Wine the server takes the Linux file notifications of every watch in the prefix from one queue, a
// part at a time between its other requests. Behind thousands of changes of another folder (a full parallel
// test run makes such bursts), a note's change reaches the notes' watch well after the command that follows
// it was sent; that command's answer holds it all the same.
TEST_F(NoteSyncTest, AChangeBehindABacklogOfOtherChangesIsInTheNextAnswer) {
    UiOk(L"--ui init");
    TempFolder other(L"backlog");
    // The system reports the other folder's changes only while something watches it.
    const UniqueResource<ChangeNotificationTraits> watch(
        ::FindFirstChangeNotificationW(other.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE));
    ASSERT_TRUE(watch);
    UniqueFile files[2];
    for (int i = 0; i < 2; ++i) {
        // Long names make long notifications, of which the server takes fewer at a time.
        const std::wstring name = std::to_wstring(i) + std::wstring(kBacklogNameLength, L'b');
        files[i].Reset(::CreateFileW(other.Child(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(files[i]);
    }
    // Each write is one notification, and no call to the Wine server; two files in turn, since the system
    // merges a file's notification with the one before it.
    const auto backlog = [&] {
        for (int i = 0; i < kBacklogWrites; ++i) {
            DWORD wrote = 0;
            ::WriteFile(files[i % 2].Get(), "x", 1, &wrote, nullptr);
        }
    };
    // Threads that keep the server busy with calls of their own, as other programs do on a loaded machine.
    std::atomic<bool> busy{true};
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::thread> callers;
    for (int i = 0; i < kBacklogCallers; ++i)
        callers.emplace_back([&] {
            while (busy) ::SetEvent(event.Get());
        });
    for (const Sender& sender : Senders()) {
        for (int i = 0; i < 5; ++i) {
            const std::string id = std::string("behind") + sender.name[0] + std::to_string(i);
            backlog();
            WriteNoteFile(Note(id, "v1"));
            EXPECT_EQ(sender.bodyOf(id), "v1") << sender.name << " " << i;
            backlog();
            WriteNoteFile(Note(id, "v2"));
            EXPECT_EQ(sender.bodyOf(id), "v2") << sender.name << " " << i;
        }
    }
    busy = false;
    for (std::thread& caller : callers) caller.join();
}

// The watch's notice alone brings outside changes to the open windows: no command has to come first.
TEST_F(NoteSyncTest, OpenWindowsFollowOutsideChangesWithoutAnyCommand) {
    WriteNoteFile(Note("watched", "before"));
    WriteNoteFile(Note("removed", "going"));
    UiOk(L"--ui init");
    ASSERT_NE(NoteWindowHandle("watched"), nullptr);
    ASSERT_NE(NoteWindowHandle("removed"), nullptr);
    WriteNoteFile(Note("watched", "after, from another program"));
    ASSERT_TRUE(::DeleteFileW(NotePath("removed").c_str()));
    WriteNoteFile(Note("arrived", "new from another program"));
    EXPECT_TRUE(Eventually([&] { return WindowText("watched") == "after, from another program"; }))
        << WindowText("watched");
    EXPECT_TRUE(Eventually([&] { return NoteWindowHandle("removed") == nullptr; }));
    EXPECT_TRUE(Eventually([&] { return WindowText("arrived") == "new from another program"; }))
        << WindowText("arrived");
}

// Each kind of outside change reaches the listing and the open windows soon after it happened, with one
// changed event at least.
TEST_F(NoteSyncTest, OutsideChangesReachTheListingAndTheWindows) {
    WriteNoteFile(Note("edited", "before"));
    WriteNoteFile(Note("deleted", "going"));
    WriteNoteFile(Note("synced", "old synced"));
    UiOk(L"--ui init");
    ASSERT_NE(NoteWindowHandle("edited"), nullptr);
    ASSERT_NE(NoteWindowHandle("deleted"), nullptr);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    const std::string piecesBytes = SerializeNote(Note("pieces", std::string(20000, 'p')));
    const Case cases[] = {
        {"create", [&] { WriteNoteFile(Note("created", "new from outside")); },
         [&] { return ListedBody("created") == "new from outside"; }},
        {"edit of an open note", [&] { WriteNoteFile(Note("edited", "after")); },
         [&] { return ListedBody("edited") == "after" && WindowText("edited") == "after"; }},
        {"rename into the folder",
         [&] {
             ASSERT_TRUE(WriteAt(Base() + L"\\outside.note", SerializeNote(Note("moved", "moved in"))));
             ASSERT_TRUE(::MoveFileW((Base() + L"\\outside.note").c_str(), InNotes(L"moved.note").c_str()));
         },
         [&] { return ListedBody("moved") == "moved in"; }},
        {"delete of an open note", [&] { ASSERT_TRUE(::DeleteFileW(NotePath("deleted").c_str())); },
         [&] { return !Listed("deleted") && NoteWindowHandle("deleted") == nullptr; }},
        {"a file written in pieces",
         [&] {
             UniqueFile file(::CreateFileW(InNotes(L"pieces.note").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, CREATE_ALWAYS, 0, nullptr));
             ASSERT_TRUE(file);
             for (size_t at = 0; at < piecesBytes.size(); at += 4000) {
                 DWORD wrote = 0;
                 const DWORD size = static_cast<DWORD>(std::min<size_t>(4000, piecesBytes.size() - at));
                 ASSERT_TRUE(::WriteFile(file.Get(), piecesBytes.data() + at, size, &wrote, nullptr));
                 ::Sleep(30);
             }
         },
         [&] { return ListedBody("pieces") == std::string(20000, 'p'); }},
        {"a sync tool's temporary file and rename",
         [&] {
             ASSERT_TRUE(
                 WriteAt(InNotes(L".synced.note.sync-tmp"), SerializeNote(Note("synced", "new synced"))));
             ASSERT_TRUE(::MoveFileExW(InNotes(L".synced.note.sync-tmp").c_str(),
                                       InNotes(L"synced.note").c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         [&] { return ListedBody("synced") == "new synced" && WindowText("synced") == "new synced"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearEvents();
        c.change();
        EXPECT_TRUE(Eventually(c.seen));
        EXPECT_TRUE(Eventually([&] { return CountEvents(kChangedEvent) >= 1; }));
    }
    EXPECT_TRUE(AnswersMatchTheFolders());
    // Nothing of the above made the program write: no conflict copy, no file rewritten.
    EXPECT_EQ(ReadNote("edited"), SerializeNote(Note("edited", "after")));
    EXPECT_EQ(ListedIds().size(), 5u);
}

// A rolled-up note changed outside takes the new place and size too: its strip the new width, the height
// kept for its unroll. Its next save then writes them as they came, instead of the width it showed before.
TEST_F(NoteSyncTest, ARolledUpNoteTakesAnOutsidePlaceAndSize) {
    NoteRecord rolled = Note("rolled", "before");
    rolled.rollup = true;
    WriteNoteFile(rolled);
    UiOk(L"--ui init");
    ASSERT_NE(NoteWindowHandle("rolled"), nullptr);
    NoteRecord outside = rolled;
    outside.body = "changed outside";
    outside.x = 210;
    outside.y = 150;
    outside.w = 410;
    outside.h = 300;
    WriteNoteFile(outside);
    ASSERT_TRUE(Eventually([&] { return WindowText("rolled") == "changed outside"; }));
    RECT shown{};
    OnEngine([&] { ::GetWindowRect(FindNoteWindow("rolled")->window, &shown); });
    EXPECT_EQ(shown.left, 210);
    EXPECT_EQ(shown.top, 150);
    EXPECT_EQ(shown.right - shown.left, 410);
    EXPECT_LT(shown.bottom - shown.top, 300) << "still rolled up";
    OnEngine([&] { SaveNoteWindow(*FindNoteWindow("rolled")); });
    NoteRecord stored;
    ASSERT_TRUE(ParseNote(ReadNote("rolled"), stored));
    EXPECT_EQ(stored.x, 210);
    EXPECT_EQ(stored.w, 410);
    EXPECT_EQ(stored.h, 300);
    EXPECT_TRUE(stored.rollup);
}

// A window with an unsaved edit keeps it and saves it; the outside version becomes a conflict copy whose
// first line says where it came from. Neither text is lost.
TEST_F(NoteSyncTest, AConflictKeepsBothTexts) {
    WriteNoteFile(Note("both", "original"));
    UiOk(L"--ui init");
    ASSERT_NE(NoteWindowHandle("both"), nullptr);
    Type("both", "typed here");
    WriteNoteFile(Note("both", "written outside"));
    ASSERT_TRUE(Eventually([&] { return ListedIds().size() == 2; }));
    EXPECT_TRUE(Eventually([&] { return ListedBody("both") == "typed here"; }));
    NoteRecord own;
    ParseNote(ReadNote("both"), own);
    EXPECT_EQ(own.body, "typed here");
    std::string copyId;
    for (const std::string& id : ListedIds())
        if (id != "both") copyId = id;
    ASSERT_FALSE(copyId.empty());
    const std::string copyBody = ListedBody(copyId);
    const std::string firstLine = ConflictCopyFirstLine("both", "");
    EXPECT_EQ(copyBody.rfind(firstLine.substr(0, firstLine.find("，") + 3), 0), 0u) << copyBody;
    EXPECT_NE(copyBody.find("\r\nwritten outside"), std::string::npos) << copyBody;
    EXPECT_EQ(WindowText("both"), "typed here");
    EXPECT_NE(NoteWindowHandle(copyId), nullptr);
    EXPECT_TRUE(AnswersMatchTheFolders());
}

// The look an update takes at its note's file serves that update's own save only: a window's save that comes
// after it, refused or done, looks at the file again and keeps an outside version it finds as a conflict
// copy.
TEST_F(NoteSyncTest, AnUpdatesLookAtItsFileLeavesLaterSavesTheirOwn) {
    struct Row {
        const char* name;
        const wchar_t* update;
        bool ok;
    };
    const Row rows[] = {
        {"refused update", L"--ui update --w 12abc --id ", false},
        {"update", L"--ui update --color 00FF00 --id ", true},
    };
    UiOk(L"--ui init");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = std::string("look") + (row.ok ? "1" : "0");
        WriteNoteFile(Note(id, "original"));
        ASSERT_TRUE(Eventually([&] { return NoteWindowHandle(id) != nullptr; }));
        const std::vector<std::string> before = ListedIds();
        EXPECT_EQ(Ui(row.update + Utf8ToWide(id)).json.Get("ok").AsBool(), row.ok);
        Type(id, "typed here");
        // In one turn of the engine, so that no report of the outside write comes between.
        OnEngine([&] {
            WriteNoteFile(Note(id, "written outside"));
            SaveNoteWindow(*FindNoteWindow(id));
        });
        NoteRecord own;
        ParseNote(ReadNote(id), own);
        EXPECT_EQ(own.body, "typed here");
        int copies = 0;
        for (const std::string& listed : ListedIds()) {
            const bool isNew = std::find(before.begin(), before.end(), listed) == before.end();
            if (isNew && ListedBody(listed).find("\r\nwritten outside") != std::string::npos) ++copies;
        }
        EXPECT_EQ(copies, 1) << "the outside version is kept";
    }
}

// The engine's own saves, trashes and restores are not outside changes: no conflict copy, no listing again,
// and no changed event beyond the one each save or command pushes itself.
TEST_F(NoteSyncTest, OwnWritesAreNotOutsideChanges) {
    WriteNoteFile(Note("mine", "start"));
    WriteNoteFile(Note("closed", "no window"));
    UiOk(L"--ui init");
    UiOk(L"--ui update --id mine --body one");
    Type("mine", "two");
    OnEngine([&] { SaveNoteWindow(*FindNoteWindow("mine")); });
    UiOk(L"--ui update --id mine --body three");
    UiOk(L"--ui delete --id mine");
    UiOk(L"--ui restore --id mine");
    OnEngine([&] { ::SendMessageW(FindNoteWindow("closed")->window, WM_CLOSE, 0, 0); });
    // Whatever autosaves and notices are on their way arrive.
    ::Sleep(2000);
    const std::vector<std::string> settled = ListedIds();
    EXPECT_EQ(settled.size(), 2u);
    const auto exactlyOneEventAfter = [&](const char* what, const std::function<void()>& own) {
        SCOPED_TRACE(what);
        ClearEvents();
        own();
        ::Sleep(1500);  // the watch's notices of this write have long arrived
        UiOk(L"--ui status");
        EXPECT_EQ(CountEvents(kChangedEvent), 1);
    };
    exactlyOneEventAfter("window save", [&] { OnEngine([&] { SaveNoteWindow(*FindNoteWindow("mine")); }); });
    exactlyOneEventAfter("update", [&] { UiOk(L"--ui update --id closed --body changed"); });
    // The open window takes the update's text without saving it a second time.
    exactlyOneEventAfter("update of an open note", [&] { UiOk(L"--ui update --id mine --body four"); });
    exactlyOneEventAfter("delete", [&] { UiOk(L"--ui delete --id closed"); });
    exactlyOneEventAfter("delete for good", [&] { UiOk(L"--ui delete --id closed --permanent 1"); });
    EXPECT_EQ(ListedIds(), std::vector<std::string>{"mine"});
    EXPECT_EQ(NoteSyncRelistingsForTests(), 0);
}

// A note that another program creates, or moves back out of the trash, opens its window, as a started or
// restored note has one: exactly one window, soon. The engine's own create and restore open no second one,
// and a note whose window the user closed stays closed when another program changes it.
TEST_F(NoteSyncTest, ANoteArrivingFromOutsideOpensOneWindow) {
    WriteNoteFile(Note("here", "already here"));
    WriteNoteFile(Note("shut", "window closed"));
    WriteNoteFile(Note("back", "comes back"), true);
    WriteNoteFile(Note("mine", "trashed by a command"), true);
    UiOk(L"--ui init");
    OnEngine([&] { ::SendMessageW(FindNoteWindow("shut")->window, WM_CLOSE, 0, 0); });
    ASSERT_EQ(OpenWindowIds(), std::vector<std::string>{"here"});
    const auto windowsOf = [&](const std::string& id) {
        const std::vector<std::string> ids = OpenWindowIds();
        return std::count(ids.begin(), ids.end(), id);
    };

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* id;
        const char* body;
    };
    const Case cases[] = {
        {"outside create", [&] { WriteNoteFile(Note("arrived", "from elsewhere")); }, "arrived",
         "from elsewhere"},
        {"outside restore",
         [&] { ASSERT_TRUE(::MoveFileW(NotePath("back", true).c_str(), NotePath("back").c_str())); }, "back",
         "comes back"},
    };
    int windows = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(Eventually([&] { return windowsOf(c.id) >= 1; }));
        ::Sleep(1500);  // whatever else the change would cause has long arrived
        UiOk(L"--ui status");
        EXPECT_EQ(windowsOf(c.id), 1);
        EXPECT_EQ(OpenWindowCount(), ++windows);
        EXPECT_EQ(WindowText(c.id), c.body);
    }

    // Changed by another program, the closed note stays closed.
    WriteNoteFile(Note("shut", "changed outside"));
    EXPECT_TRUE(Eventually([&] { return ListedBody("shut") == "changed outside"; }));
    ::Sleep(1500);
    EXPECT_EQ(windowsOf("shut"), 0);

    // The engine's own create and restore: one window each, no second from their file notices.
    const std::string created = UiOk(L"--ui create --body own").Get("id").AsString();
    UiOk(L"--ui restore --id mine");
    ::Sleep(1500);
    UiOk(L"--ui status");
    EXPECT_EQ(windowsOf(created), 1);
    EXPECT_EQ(windowsOf("mine"), 1);
    EXPECT_EQ(OpenWindowCount(), windows + 2);
    EXPECT_EQ(NoteSyncRelistingsForTests(), 0);
}

// Hundreds of notes arriving at once open their windows a few at a time: each gets exactly one, and commands
// sent meanwhile are answered in the meantime, not after all the windows.
TEST_F(NoteSyncTest, ABurstOfArrivingNotesOpensAWindowEachWhileCommandsAreAnswered) {
    UiOk(L"--ui init");
    constexpr int kNotes = 300;
    for (int i = 0; i < kNotes; ++i) WriteNoteFile(Note("arrival" + std::to_string(1000 + i), "a"));
    ULONGLONG slowest = 0;
    int answered = 0;
    const bool allOpen = Eventually(
        [&] {
            const ULONGLONG start = ::GetTickCount64();
            const int64_t count = UiOk(L"--ui status").Get("noteCount").AsInt();
            slowest = std::max(slowest, ::GetTickCount64() - start);
            ++answered;
            return count == kNotes && OpenWindowCount() >= kNotes;
        },
        120000);
    EXPECT_TRUE(allOpen) << OpenWindowCount() << " windows";
    ::Sleep(1000);
    std::vector<std::string> ids = OpenWindowIds();
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kNotes; ++i) expected.push_back("arrival" + std::to_string(1000 + i));
    EXPECT_EQ(ids, expected);
    // The command time-out is 20 s; one turn of window opening is a few of them.
    EXPECT_LT(slowest, 5000u) << answered << " answers";
}

TEST_F(NoteSyncTest, ABurstOf500FilesIsListedWhole) {
    UiOk(L"--ui init");
    for (int i = 0; i < 500; ++i) WriteNoteFile(Note("burst" + std::to_string(1000 + i), "b"));
    EXPECT_TRUE(Eventually([&] { return UiOk(L"--ui status").Get("noteCount").AsInt() >= 500; }, 60000))
        << UiOk(L"--ui status").Get("noteCount").AsInt() << " of "
        << FreshListing(Base(), false).Items().size();
    EXPECT_TRUE(AnswersMatchTheFolders());
}

// A watch that loses changes (its buffer overflows) makes the next command list the folders again. The
// buffer is smaller than the record of any one change, so the first change overflows it whatever the pace
// of the writes and of the watching thread; and the first command after the last write already counts
// every note, as any command sees every change made before it.
TEST_F(NoteSyncTest, AnOverflowedWatchRecoversWithAFullListing) {
    SetNoteWatchBufferForTests(16);
    UiOk(L"--ui init");
    SetNoteWatchBufferForTests(65536);
    for (int i = 0; i < 200; ++i) WriteNoteFile(Note("flood" + std::to_string(100 + i), "f"));
    EXPECT_EQ(UiOk(L"--ui status").Get("noteCount").AsInt(), 200)
        << FreshListing(Base(), false).Items().size() << " files, " << NoteSyncRelistingsForTests()
        << " listings";
    EXPECT_GE(NoteSyncRelistingsForTests(), 1);
    EXPECT_TRUE(AnswersMatchTheFolders());
}

// A watch that ended on its own (on Windows its folder went away and came back) is started again by the next
// look at the folders, which lists them once; the commands after it answer from the new watch, without
// listing the folders for each of them.
TEST_F(NoteSyncTest, AWatchThatEndedIsStartedAgainAfterOneListing) {
    UiOk(L"--ui init");
    const int before = NoteSyncRelistingsForTests();
    RefuseNextNoteWatchReadForTests();
    WriteNoteFile(Note("ended", "the watch's last change"));
    EXPECT_TRUE(Eventually([&] { return ListedBody("ended") == "the watch's last change"; }));
    EXPECT_EQ(NoteSyncRelistingsForTests(), before + 1);
    for (int i = 0; i < 5; ++i) {
        const std::string id = "watched" + std::to_string(i);
        WriteNoteFile(Note(id, "seen by the new watch"));
        EXPECT_TRUE(Eventually([&] { return ListedBody(id) == "seen by the new watch"; })) << id;
    }
    EXPECT_TRUE(AnswersMatchTheFolders());
    EXPECT_EQ(NoteSyncRelistingsForTests(), before + 1) << "one listing, then the new watch's changes";
}

// A create answered while other requests wait leaves its window for later, so that a stream of creates goes
// at the pace of the saves; every note still gets exactly one window, showing its text, in a cascade place of
// its own, and saved as an opened note is.
TEST_F(NoteSyncTest, CreatesQueuedTogetherAreAnsweredAndEachGetsOneWindow) {
    UiOk(L"--ui init");
    const int before = OpenWindowCount();
    constexpr int kCreates = 6;
    std::vector<ApiEnvelope> requests;
    for (int i = 0; i < kCreates; ++i)
        requests.push_back(Request("create", {{"body", "queued " + std::to_string(i)}}));
    const std::vector<CommandResult> results = RunQueued(requests);
    std::vector<std::pair<std::string, std::string>> created;  // id, body
    for (size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].ok) << results[i].code << " " << results[i].message;
        const Json data = J(results[i].data);
        EXPECT_TRUE(data.Get("opened").AsBool());
        created.emplace_back(data.Get("id").AsString(), "queued " + std::to_string(i));
    }
    const auto allOpen = [&] {
        const std::vector<std::string> ids = OpenWindowIds();
        return std::all_of(created.begin(), created.end(), [&](const auto& note) {
            return std::count(ids.begin(), ids.end(), note.first) == 1;
        });
    };
    EXPECT_TRUE(Eventually(allOpen));
    ::Sleep(1000);
    EXPECT_TRUE(allOpen());
    EXPECT_EQ(OpenWindowCount(), before + kCreates);
    std::set<std::pair<LONG, LONG>> places;
    for (const auto& [id, body] : created) {
        EXPECT_EQ(WindowText(id), body);
        OnEngine([&, id = id] {
            RECT rect{};
            if (NoteWindow* note = FindNoteWindow(id)) ::GetWindowRect(note->window, &rect);
            places.insert({rect.left, rect.top});
        });
    }
    EXPECT_EQ(places.size(), static_cast<size_t>(kCreates));
    EXPECT_TRUE(AnswersMatchTheFolders());
}

// Requests queued behind one another may share one round through the watch, but never miss a change made
// before one of them was handed over: the get sent after the file was written finds it, whether it is
// answered beside the busy engine or waits for it.
TEST_F(NoteSyncTest, QueuedRequestsSeeEveryChangeMadeBeforeTheyWereSent) {
    UiOk(L"--ui init");
    for (int round = 0; round < 10; ++round) {
        const std::string id = "queued" + std::to_string(round);
        CommandResult first, second;
        // A read may be answered beside the busy engine from what it published, or wait in its queue.
        std::atomic<int> answered{0};
        const auto settled = [&answered](int count) {
            return answered + EngineApiRequestsWaiting() >= count;
        };
        std::thread holder = HoldEngineUntil([&] { return settled(2); });
        std::thread early([&] {
            HandleApiRequest(Request("get", {{"id", id}}), first, nullptr);
            ++answered;
        });
        for (int i = 0; i < 5000 && !settled(1); ++i) ::Sleep(1);
        WriteNoteFile(Note(id, "written between"));
        std::thread late([&] {
            HandleApiRequest(Request("get", {{"id", id}}), second, nullptr);
            ++answered;
        });
        early.join();
        late.join();
        holder.join();
        ASSERT_TRUE(second.ok) << "round " << round << ": " << second.code;
        EXPECT_EQ(J(second.data).Get("note").Get("body").AsString(), "written between");
    }
}

}  // namespace
}  // namespace dj::test
