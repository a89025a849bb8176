// Reads of the local API answered on the server's thread from the notes the engine published, with the real
// engine thread and real files: they answer while the engine thread is held, they see every change whose
// answer was sent, they answer exactly as the engine thread would, and a change made on disk that the engine
// has not taken yet sends them to the engine thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/api_envelope.h"
#include "commands/note_commands.h"
#include "engine/api_request_traffic.h"
#include "engine/engine_api_request.h"
#include "engine/engine_task.h"
#include "engine/note_sync.h"
#include "platform/unique_handle.h"
#include "support/hook_fixture.h"
#include "support/test_note.h"
#include "support/wait_until.h"

namespace dj::test {
namespace {

struct Arg {
    const char* key;
    std::string text;
    enum Kind { Text, Bool, Int } kind = Text;
};

ApiEnvelope Request(const std::string& cmd, const std::vector<Arg>& args = {}) {
    ApiEnvelope request;
    request.cmd = cmd;
    for (const Arg& arg : args) {
        if (arg.kind == Arg::Bool) {
            request.args.SetBool(arg.key, arg.text == "true");
        } else if (arg.kind == Arg::Int) {
            request.args.SetInt(arg.key, std::stoll(arg.text));
        } else {
            request.args.SetString(arg.key, arg.text);
        }
    }
    return request;
}

Arg Flag(const char* key, bool value) {
    return {key, value ? "true" : "false", Arg::Bool};
}
Arg Number(const char* key, int value) {
    return {key, std::to_string(value), Arg::Int};
}

// Holds the engine thread in one task, from a thread of its own, until Release; the task outlasts every
// read's own time-out, so a read that waited for the engine thread could only answer "ui_timeout".
class HeldEngine {
  public:
    HeldEngine() {
        auto release = release_;
        auto holding = holding_;
        holder_ = std::thread([release, holding] {
            RunOnEngineThread(
                [release, holding] {
                    *holding = true;
                    ::WaitForSingleObject(release->Get(), 30000);
                    *holding = false;
                },
                30000);
        });
        WaitUntil([&] { return holding_->load(); }, 10000);
    }
    ~HeldEngine() { Release(); }
    bool Holding() const { return *holding_; }
    void Release() {
        ::SetEvent(release_->Get());
        if (holder_.joinable()) holder_.join();
    }

  private:
    std::shared_ptr<UniqueHandle> release_ =
        std::make_shared<UniqueHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::shared_ptr<std::atomic<bool>> holding_ = std::make_shared<std::atomic<bool>>(false);
    std::thread holder_;
};

// An API request as the pipe server hands it over, from a client thread of its own.
CommandResult FromClient(const ApiEnvelope& request) {
    CommandResult result;
    std::thread client([&] { HandleApiRequest(request, result, nullptr); });
    client.join();
    return result;
}

std::string Describe(const CommandResult& r) {
    return (r.ok ? "ok " : "failed " + r.code + " " + r.message + " ") + r.data;
}

class NoteReadsAside : public HookTest {
  protected:
    std::string Create(const std::string& body, const std::string& folder = "") {
        const CommandResult created = FromClient(Request("create", {{"body", body}, {"folder", folder}}));
        EXPECT_TRUE(created.ok) << Describe(created);
        return J(created.data).Get("id").AsString();
    }
    void Change(const ApiEnvelope& request) {
        const CommandResult changed = FromClient(request);
        EXPECT_TRUE(changed.ok) << request.cmd << ": " << Describe(changed);
    }
};

// One client changes a note and has its answer; another reads while the engine thread is held: the read
// answers at once, and its answer holds the change.
TEST_F(NoteReadsAside, ReadsAnswerWhileTheEngineIsHeldAndHoldEveryAnsweredChange) {
    UiOk(L"--ui init");
    const std::string id = Create("from the first client", "Work");
    Create("another note");
    struct Step {
        const char* name;
        ApiEnvelope change;
        bool found;
        bool inTrash;
        const char* body;
        const char* folder;
        int noteCount;
        int trashCount;
    };
    const Step steps[] = {
        {"created", Request("status"), true, false, "from the first client", "Work", 2, 0},
        {"body updated", Request("update", {{"id", id}, {"body", "second text"}}), true, false, "second text",
         "Work", 2, 0},
        {"folder updated", Request("update", {{"id", id}, {"folder", "Home"}}), true, false, "second text",
         "Home", 2, 0},
        {"trashed", Request("delete", {{"id", id}}), true, true, "second text", "Home", 1, 1},
        {"restored", Request("restore", {{"id", id}}), true, false, "second text", "Home", 2, 0},
        {"deleted for good", Request("delete", {{"id", id}, Flag("permanent", true)}), false, false, "", "",
         1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Change(step.change);
        HeldEngine held;
        ASSERT_TRUE(held.Holding());
        const CommandResult got = FromClient(Request("get", {{"id", id}}));
        const CommandResult status = FromClient(Request("status"));
        EXPECT_TRUE(held.Holding()) << "answered while the engine thread was held";
        held.Release();

        if (step.found) {
            ASSERT_TRUE(got.ok) << Describe(got);
            EXPECT_EQ(J(got.data).Get("trash").AsBool(), step.inTrash);
            EXPECT_EQ(J(got.data).Get("note").Get("body").AsString(), step.body);
            EXPECT_EQ(J(got.data).Get("note").Get("folder").AsString(), step.folder);
        } else {
            EXPECT_EQ(got.code, "not_found") << Describe(got);
        }
        ASSERT_TRUE(status.ok) << Describe(status);
        EXPECT_EQ(J(status.data).Get("noteCount").AsNumber(), step.noteCount);
        EXPECT_EQ(J(status.data).Get("trashCount").AsNumber(), step.trashCount);
    }
}

// A table of reads over notes of every kind (ids in any letter case, inner ids that differ from the file's
// name, the trash): the answer beside the engine is the engine thread's own.
TEST_F(NoteReadsAside, AnswersAreThoseOfTheEngineThread) {
    PutNote("20240105093011-001", "abc first", "Work");
    PutNote("20240105093011-002", "ABC second", "work");
    PutNote("Mixed-Case-Id", "third abc", "Home");
    PutNote("20240105093011-004", "trashed abc", "Work", true);
    PutNote("20240105093011-005", "trashed other", "", true);
    // An inner id that differs from the file's name: the name speaks.
    NoteRecord renamed = TestNote("inner-id", "renamed file body", {}, "Home");
    WriteNoteFile(renamed, false, L"named-by-file");
    for (int i = 0; i < 30; ++i)
        PutNote("20240105093012-" + std::to_string(100 + i), "bulk " + std::to_string(i));
    UiOk(L"--ui init");
    Create("made by a command abc", "Work");

    const ApiEnvelope reads[] = {
        Request("status"),
        Request("STATUS"),
        Request("get", {{"id", "20240105093011-001"}}),
        Request("Get", {{"id", "mixed-case-id"}}),
        Request("GET", {{"id", "20240105093011-002"}}),
        Request("get", {{"id", "20240105093011-004"}}),
        Request("get", {{"id", "20240105093011-005"}}),
        Request("get", {{"id", "named-by-file"}}),
        Request("get", {{"id", "inner-id"}}),
        Request("get", {{"id", "20240105093012-129"}}),
        Request("get", {{"id", "nothing"}}),
        Request("get"),
    };
    for (const ApiEnvelope& read : reads) {
        SCOPED_TRACE(read.cmd + " " + read.args.GetString("id", "(no id)"));
        CommandResult aside, onEngine;
        ASSERT_TRUE(WaitUntil([&] { return AnswerNoteReadAside(read, AskNoteSyncRound(), aside); }, 10000))
            << "never answered beside the engine";
        ASSERT_TRUE(SendApiRequestToEngine(read, onEngine, &RunNoteCommand, kEngineApiTimeoutMs));
        EXPECT_EQ(aside.ok, onEngine.ok);
        EXPECT_EQ(aside.code, onEngine.code);
        EXPECT_EQ(aside.message, onEngine.message);
        EXPECT_EQ(aside.data, onEngine.data);
    }
    // list and search stay with the engine thread: the reader gives them back untouched.
    const ApiEnvelope engineReads[] = {
        Request("list"),
        Request("LIST", {{"folder", "WORK"}}),
        Request("list", {{"query", "abc"}}),
        Request("search", {{"q", "ABC"}}),
        Request("list", {{"query", ""}, {"q", "abc"}}),
        Request("list", {{"query", "bulk"}, Number("limit", 5)}),
        Request("list", {Number("limit", 0)}),
        Request("list", {Number("limit", 5000)}),
        Request("list", {Flag("trash", true)}),
        Request("list", {Flag("trash", true), {"folder", "work"}}),
        Request("list", {Flag("trash", true), {"query", "other"}}),
        Request("list", {{"query", "20240105093011-00"}}),
        Request("list", {{"query", "no such text"}}),
    };
    for (const ApiEnvelope& read : engineReads) {
        CommandResult untouched;
        EXPECT_FALSE(AnswerNoteReadAside(read, AskNoteSyncRound(), untouched)) << read.cmd;
        EXPECT_TRUE(untouched.ok && untouched.data.empty());
    }
}

// A note written by another program while the engine thread is held: the snapshot does not know it, so the
// read goes to the engine thread, which finds it once it is let go.
TEST_F(NoteReadsAside, AChangeOnDiskTheEngineHasNotTakenSendsTheReadToTheEngine) {
    UiOk(L"--ui init");
    PutNote("20240105093011-009", "first text");
    ASSERT_TRUE(WaitUntil(
        [&] {
            CommandResult r;
            return AnswerNoteReadAside(Request("get", {{"id", "20240105093011-009"}}), AskNoteSyncRound(),
                                       r) &&
                   r.ok;
        },
        10000));
    HeldEngine held;
    ASSERT_TRUE(held.Holding());
    WriteNoteFile(TestNote("20240105093011-009", "written behind its back"));
    CommandResult aside;
    EXPECT_FALSE(
        AnswerNoteReadAside(Request("get", {{"id", "20240105093011-009"}}), AskNoteSyncRound(), aside));
    CommandResult got;
    std::thread client([&] {
        HandleApiRequest(Request("get", {{"id", "20240105093011-009"}}), got, nullptr);
    });
    WaitUntil([] { return EngineApiRequestsWaiting() > 0; }, 10000);
    held.Release();
    client.join();
    ASSERT_TRUE(got.ok) << Describe(got);
    EXPECT_EQ(J(got.data).Get("note").Get("body").AsString(), "written behind its back");
}

}  // namespace
}  // namespace dj::test
