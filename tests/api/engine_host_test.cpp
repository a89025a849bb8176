// The local API across processes, as a user's scripts use it: the real engine in engine-host.exe (started
// through the native hook in a folder of its own), driven by the real Deskjotter.exe --api, by parallel
// client processes and by raw clients.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "api/api_pipe_name.h"
#include "pipe_test_client.h"
#include "platform/text_convert.h"
#include "support/child_process.h"
#include "support/command_text.h"
#include "support/server_child.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_finder.h"

namespace dj::test {
namespace {

// Relies on data being the last member: for an answer ending in "data":{"a":1}} and CR LF, it
// skips the 7 characters of the key, drops the last 3 and gives {"a":1}. An answer without data,
// such as an error, gives an empty string.
std::string DataOf(const std::string& out) {
    const size_t at = out.find("\"data\":");
    if (at == std::string::npos) return {};
    return out.substr(at + 7, out.size() - at - 7 - 3);  // without the closing brace and CR LF
}

// Lists the notes directly in the folder, not those in its trash subfolder. The last 5 characters,
// ".note", are cut off, so abc.note gives abc. A missing folder gives an empty list, and the order
// is whatever the file system returns, so callers should compare sets.
std::vector<std::string> NoteIdsIn(const std::wstring& folder) {
    std::vector<std::string> ids;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.note").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return ids;
    do {
        const std::wstring name = data.cFileName;
        ids.push_back(WideToUtf8(name.substr(0, name.size() - 5)));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ids;
}

// The body starts after the first separator line, which is 7 characters with its line breaks.
// Searching for the first one keeps a body that contains the same line whole. The "<no body>" text
// tells a file without a separator from a note whose body is empty.
std::string BodyOfFile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    const size_t at = bytes.find("\r\n---\r\n");
    return at == std::string::npos ? std::string("<no body>") : bytes.substr(at + 7);
}

// Each test gets its own host process, folder and registry key, but the pipe name is not private
// to the test. That is why the answers are checked for hostPid_: another server on the same name
// would be noticed.
class EngineHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // program reuse the key, so TearDown has to remove it before the next one starts.
        settingsKey_ = L"Software\\Brindle\\DeskjotterApiTest." + std::to_wstring(::GetCurrentProcessId());
        const std::wstring exe = folder_.Child(L"engine-host.exe");
        // The host runs from a copy inside the temporary folder, and the tests look for its notes
        // in the notes folder beside that copy.
        ASSERT_TRUE(CopyFileTo(BinaryPath(L"bin/engine-host.exe"), exe));
        ASSERT_TRUE(host_.Start(Quoted(exe) + L" --settings-key " + settingsKey_, folder_.Path()));
        // Waiting for the ready line keeps the first client from racing the start of the server.
        // Just the beginning of the line is compared, and a mismatch keeps the test body from
        // running.
        ASSERT_EQ(host_.ReadyLine().rfind("ready 0 {\"ok\":true", 0), 0u) << host_.ReadyLine();
        hostPid_ = std::to_string(host_.ProcessId());
    }
    void TearDown() override {
        // The host is stopped before its key is deleted, so it cannot write settings back
        // afterwards. EndsCleanlyAndSavesTheNotes has already stopped it by then, so a second Stop
        // must do no harm.
        host_.Stop();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, settingsKey_.c_str());
    }

    // Checks nothing itself, so it also suits command lines that are meant to fail.
    ChildRun Api(const std::wstring& arguments) { return RunChild(Quoted(AppExePath()) + L" " + arguments); }

    // Runs one command line that must succeed, and gives its data.
    std::string Ok(const std::wstring& arguments) {
        // The checks here are EXPECT, not ASSERT, because a fatal assertion can be used only in a
        // function that returns void. After a failure the caller still goes on with whatever data
        // there is.
        const ChildRun run = Api(arguments);
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u) << WideToUtf8(arguments) << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_GE(run.out.size(), 2u);
        // Without this guard, a shorter output would make size() - 2 wrap round and substr throw.
        if (run.out.size() >= 2) {
            EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
        }
        EXPECT_EQ(run.out.rfind("{\"api\":\"Deskjotter.Api.v1\",", 0), 0u) << run.out;
        // Shows that the answer came from this test's host and not from another process.
        EXPECT_NE(run.out.find("\"ok\":true,\"pid\":" + hostPid_ + ","), std::string::npos) << run.out;
        return DataOf(run.out);
    }

    std::wstring NotesFolder() const { return folder_.Child(L"notes"); }
    // For the id abc with trash set, this gives the notes folder followed by \trash\abc.note.
    std::wstring NoteFile(const std::string& id, bool trash = false) const {
        return NotesFolder() + (trash ? L"\\trash\\" : L"\\") + Utf8ToWide(id) + L".note";
    }
    static bool Exists(const std::wstring& path) {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    TempFolder folder_{L"engine-host"};
    ServerChild host_;  // declared after the folder: it ends before the folder goes
    std::wstring settingsKey_;
    // Kept as text for comparing with the JSON answers. It must be renewed whenever the host is
    // started again.
    std::string hostPid_;
};

// The steps share one host and build on each other: the exact counts hold only because each step
// knows which notes the earlier ones left, so a new step must clean up after itself or adjust the
// later numbers.
TEST_F(EngineHostTest, EveryCommandThroughTheCommandLine) {
    EXPECT_EQ(Ok(L"--api status"), R"({"app":"Deskjotter","version":"0.2.0","noteCount":0,"trashCount":0,)"
                                   R"("managerVisible":false,"apiReady":true})");
    EXPECT_NE(Ok(L"--api ping").find("{\"pong\":true}"), std::string::npos);

    // (--h=20, not --h 20: the entry takes a separate --h anywhere on the line for a help switch.)
    std::string data =
        Ok(L"--api create --body \"第一 note\" --folder Work --color 112233 --x 10 --y 20 --w 50 "
           L"--h=20 --alpha 300 --top=off --request-id r1");
    const std::string id = StringField(data, "id");
    ASSERT_FALSE(id.empty()) << data;
    // Values out of range are moved to the nearest limit, not refused: width 50 becomes 120,
    // height 20 becomes 80 and alpha 300 becomes 255, while x and y stay as given.
    EXPECT_NE(data.find(R"("folder":"Work","body":"第一 note","color":"112233","x":10,"y":20,"w":120,"h":80,)"
                        R"("alpha":255,"top":false,"rollup":false)"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find("\"opened\":true"), std::string::npos);
    ASSERT_TRUE(Exists(NoteFile(id)));
    EXPECT_EQ(BodyOfFile(NoteFile(id)), "第一 note");

    data = Ok(L"--api get --id " + Utf8ToWide(id));
    EXPECT_EQ(data.rfind("{\"trash\":false,\"note\":{\"id\":\"" + id + "\"", 0), 0u) << data;
    // The note was created in "Work", so finding it under "work" shows that the folder filter
    // ignores letter case.
    EXPECT_NE(Ok(L"--api list --folder work").find("\"count\":1,"), std::string::npos);
    EXPECT_NE(Ok(L"--api list --query nothing-like-it").find("\"count\":0,"), std::string::npos);
    EXPECT_NE(Ok(L"--api search --q=第一 --limit 5").find("\"count\":1,"), std::string::npos);

    // A switch without a value, such as --rollup, means true.
    data = Ok(L"--api update --id " + Utf8ToWide(id) + L" --body changed --rollup");
    EXPECT_NE(data.find("\"body\":\"changed\""), std::string::npos) << data;
    EXPECT_NE(data.find("\"rollup\":true"), std::string::npos) << data;
    EXPECT_EQ(BodyOfFile(NoteFile(id)), "changed");

    EXPECT_EQ(Ok(L"--api open --id " + Utf8ToWide(id)),
              "{\"id\":\"" + id + "\",\"opened\":true,\"restored\":false}");
    // A plain delete moves the file to the trash folder, from where restore brings it back. With
    // --permanent, an active note goes without passing through the trash, so neither path may
    // exist afterwards.
    EXPECT_EQ(Ok(L"--api delete --id " + Utf8ToWide(id)), "{\"id\":\"" + id + "\",\"permanent\":false}");
    EXPECT_FALSE(Exists(NoteFile(id)));
    EXPECT_TRUE(Exists(NoteFile(id, true)));
    EXPECT_NE(Ok(L"--api list --trash").find("\"count\":1,\"trash\":true"), std::string::npos);
    EXPECT_EQ(Ok(L"--api restore --id " + Utf8ToWide(id)), "{\"id\":\"" + id + "\",\"opened\":true}");
    EXPECT_TRUE(Exists(NoteFile(id)));
    EXPECT_EQ(Ok(L"--api delete --id " + Utf8ToWide(id) + L" --permanent"),
              "{\"id\":\"" + id + "\",\"permanent\":true}");
    EXPECT_FALSE(Exists(NoteFile(id)));
    EXPECT_FALSE(Exists(NoteFile(id, true)));

    const std::string second = StringField(Ok(L"--api create --text second"), "id");
    ASSERT_FALSE(second.empty());
    Ok(L"--api remove --id " + Utf8ToWide(second));
    // The first note was deleted permanently, so the one note counted here is the second, which
    // shows that remove puts a note in the trash as delete does.
    EXPECT_EQ(Ok(L"--api emptyTrash"), "{\"deleted\":1}");
    EXPECT_FALSE(Exists(NoteFile(second, true)));
    EXPECT_EQ(Ok(L"--api show"), "{\"managerVisible\":false}");
    // Command names ignore letter case. The counts are back at 0, as in the first status, so
    // nothing has been left behind.
    EXPECT_EQ(Ok(L"--api STATUS"), R"({"app":"Deskjotter","version":"0.2.0","noteCount":0,"trashCount":0,)"
                                   R"("managerVisible":false,"apiReady":true})");

    // Command failures: the answer on standard output, exit code 2.
    struct Failure {
        const wchar_t* args;
        const char* error;
    };
    const Failure failures[] = {
        {L"--api get --id no-such-note", R"("error":{"code":"not_found","message":"note not found"}})"},
        {L"--api update --id no-such-note",
         R"("error":{"code":"not_found","message":"active note not found"}})"},
        {L"--api frobnicate", R"("error":{"code":"bad_command","message":"unknown command: frobnicate"}})"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(WideToUtf8(f.args));
        const ChildRun run = Api(f.args);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(std::string(",\"ok\":false,\"pid\":") + hostPid_), std::string::npos)
            << run.out;
        // Compares the end of the output, with 2 more characters for CR LF, because the elapsed
        // time before it changes from run to run.
        EXPECT_EQ(run.out.substr(run.out.size() - std::string(f.error).size() - 2),
                  std::string(f.error) + "\r\n");
    }
}

// Several client processes at once, each creating, listing and updating notes: every request is answered,
// none is lost, and the notes on disk are exactly the ones created, each with its last body.
TEST_F(EngineHostTest, ParallelClientProcessesAreAllAnswered) {
    // A third of all requests are expected to create a note, so kRequests should stay a multiple
    // of 3 for the division further down to be exact.
    constexpr int kClients = 8, kRequests = 30;
    // Sized before the threads start: each thread writes to its own element and the vector does
    // not move, so no lock is needed.
    std::vector<ChildRun> runs(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            ChildOptions options;
            options.timeoutMs = 120000;
            runs[static_cast<size_t>(c)] =
                RunChild(Quoted(BinaryPath(L"bin/api-load-client.exe")) + L" " + std::to_wstring(c) + L" " +
                             std::to_wstring(kRequests),
                         options);
        });
    }
    for (auto& thread : threads) thread.join();
    std::map<std::string, std::string> created;  // id -> last body
    for (int c = 0; c < kClients; ++c) {
        SCOPED_TRACE("client " + std::to_string(c));
        EXPECT_EQ(runs[static_cast<size_t>(c)].exitCode, 0u);
        const std::string expectedDone =
            "done " + std::to_string(kRequests) + " " + std::to_string(kRequests) + " 0";
        // With 30 requests the line must read "done 30 30 0"; the CR LF after it stops a longer
        // last number from matching.
        EXPECT_NE(runs[static_cast<size_t>(c)].out.find(expectedDone + "\r\n"), std::string::npos)
            << runs[static_cast<size_t>(c)].out;
        // The id ends at the first space and the body takes the rest, spaces included. The dot
        // does not match a line break, so "created a1 my text" gives a1 and "my text" and stops
        // there.
        std::regex line("created ([^ ]+) (.*)\r\n");
        for (auto it = std::sregex_iterator(runs[static_cast<size_t>(c)].out.begin(),
                                            runs[static_cast<size_t>(c)].out.end(), line);
             it != std::sregex_iterator(); ++it) {
            // The map is shared by all clients, so an id handed to two different processes is
            // caught as well as one repeated within a client.
            EXPECT_TRUE(created.emplace((*it)[1].str(), (*it)[2].str()).second) << "id given twice";
        }
    }
    // 8 clients with 30 requests make 240, and a third of that is 80 notes.
    EXPECT_EQ(created.size(), static_cast<size_t>(kClients * kRequests / 3));
    std::vector<std::string> onDisk = NoteIdsIn(NotesFolder());
    EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()).size(), onDisk.size());
    std::set<std::string> expected;
    for (const auto& [id, body] : created) expected.insert(id);
    // Comparing whole sets catches a lost note as well as one that no client reported.
    EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()), expected);
    for (const auto& [id, body] : created) EXPECT_EQ(BodyOfFile(NoteFile(id)), body) << id;
    // The limit is far above the 80 notes, so the list is not cut short.
    EXPECT_NE(Ok(L"--api list --limit 2000").find("\"count\":" + std::to_string(created.size()) + ","),
              std::string::npos);
}

// Raw clients against the real program's server: after each bad one, the command line is served.
TEST_F(EngineHostTest, BadClientsDoNotStopTheServer) {
    const std::wstring pipe = PipeNameFor(L"Deskjotter");
    {
        RawPipeClient oversized;
        ASSERT_TRUE(oversized.Connect(pipe));
        // The size is 4 * 1024 * 1024 + 1 bytes, and the server is expected to close the
        // connection.
        ASSERT_TRUE(oversized.Send(LengthOnly(4194305)));
        EXPECT_TRUE(oversized.SeesClose());
    }
    {
        RawPipeClient garbage;
        ASSERT_TRUE(garbage.Connect(pipe));
        // This message is framed properly and just its content is wrong, so here the client gets
        // an error answer and not a mere close.
        ASSERT_TRUE(garbage.Send(Frame("garbage")));
        std::string response;
        ASSERT_TRUE(garbage.ReceiveFrame(response));
        EXPECT_EQ(
            std::regex_replace(response, std::regex("\"elapsedMs\":[0-9]+"), "\"elapsedMs\":_"),
            "{\"api\":\"Deskjotter.Api.v1\",\"cmd\":\"\",\"ok\":false,\"pid\":" + hostPid_ +
                ",\"elapsedMs\":_,\"error\":{\"code\":\"bad_request\",\"message\":\"request must be a JSON "
                "object\"}}");
    }
    {
        RawPipeClient silent;
        ASSERT_TRUE(silent.Connect(pipe));
    }
    // A stalled client holds the server for its bound only: a command line started meanwhile is answered.
    RawPipeClient stalled;
    ASSERT_TRUE(stalled.Connect(pipe));
    // The length is given because the text contains a zero byte; without it the string would end
    // after the first byte. The message stays unfinished on purpose.
    ASSERT_TRUE(stalled.Send(std::string("\x10\x00", 2)));
    Ok(L"--api status");
    // The stalled client is still in scope and has not hung up, so the close it sees must come
    // from the server.
    EXPECT_TRUE(stalled.SeesClose());
    Ok(L"--api ping");
}

HWND EngineWindowOf(DWORD processId) {
    return TopWindowOf(processId, L"Skipper.Deskjotter.Native");
}

// Types into the note's window in the host process, as a user would, without any save yet.
void TypeIntoNoteWindow(DWORD processId, const wchar_t* text) {
    HWND edit = nullptr;
    for (HWND note : TopWindowsOf(processId, L"DeskjotterNote")) {
        edit = ::FindWindowExW(note, nullptr, L"EDIT", nullptr);
        if (edit) break;
    }
    // A failure here ends this function but not the test that called it. Windows carries the
    // WM_SETTEXT string over to the other process, and SendMessageW returns once the edit control
    // has handled it, so the text is in place before the host is told to end.
    ASSERT_NE(edit, nullptr);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// The host ends cleanly when its input ends, and when its engine window is closed; either way every note
// window is closed and saved on the way.
TEST_F(EngineHostTest, EndsCleanlyAndSavesTheNotes) {
    struct Ending {
        const char* what;
        bool closeWindow;
    };
    for (const Ending ending : {Ending{"input ends", false}, Ending{"engine window closed", true}}) {
        SCOPED_TRACE(ending.what);
        // The first ending has stopped the host, so the second pass starts it again from the same
        // copy, folder and key.
        if (!host_.Process()) {
            ASSERT_TRUE(
                host_.Start(Quoted(folder_.Child(L"engine-host.exe")) + L" --settings-key " + settingsKey_,
                            folder_.Path()));
            hostPid_ = std::to_string(host_.ProcessId());
        }
        // The file starts with the body "before", so the final comparison passes only if the typed
        // text was saved as the host ended.
        const std::string id = StringField(Ok(L"--api create --body before"), "id");
        ASSERT_FALSE(id.empty());
        TypeIntoNoteWindow(host_.ProcessId(),
                           ending.closeWindow ? L"typed, window closed" : L"typed, input ended");
        if (ending.closeWindow) {
            HWND engine = EngineWindowOf(host_.ProcessId());
            ASSERT_NE(engine, nullptr);
            ::PostMessageW(engine, WM_CLOSE, 0, 0);
            // WM_CLOSE is posted and not waited for. The process must be gone before Stop is
            // called, or ending its input could be what stopped it.
            ASSERT_EQ(::WaitForSingleObject(host_.Process(), 20000), WAIT_OBJECT_0);
        }
        EXPECT_EQ(host_.Stop(), 0);
        EXPECT_EQ(host_.LaterOutput(), "stopped\r\n");
        EXPECT_EQ(BodyOfFile(NoteFile(id)),
                  ending.closeWindow ? "typed, window closed" : "typed, input ended");
        // The server went with the engine.
        RawPipeClient late;
        EXPECT_FALSE(late.Connect(PipeNameFor(L"Deskjotter"), 300));
    }
}

}  // namespace
}  // namespace dj::test
