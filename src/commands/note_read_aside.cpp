// The reads answered on the API server's thread from the engine's published snapshot (status and get): a
// read then waits for no window the engine thread is opening, painting or filling, and for no change queued
// ahead of it.
#include <memory>
#include <string>

#include "commands/note_commands.h"
#include "commands/note_read_answers.h"
#include "engine/note_sync.h"
#include "engine/show_notes.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {
enum class Read { None, Status, Get };

// list and search stay on the engine thread for now: answered here, a list just before the tray's exit
// left the tray menu opening away from the pointer under Wine (the end-to-end suites' trash case), which
// is not understood yet.
Read ReadOf(const std::string& cmd) {
    if (AsciiEqualsIgnoreCase(cmd, "status")) return Read::Status;
    if (AsciiEqualsIgnoreCase(cmd, "get")) return Read::Get;
    return Read::None;
}
}  // namespace

bool AnswerNoteReadAside(const ApiEnvelope& request, unsigned long long syncTicket, CommandResult& result) {
    const Read read = ReadOf(request.cmd);
    if (read == Read::None) return false;
    // Only an engine with a store publishes one; without, the engine answers (status with no notes, the
    // others "not_ready").
    const std::shared_ptr<const NoteSnapshot> snapshot = CurrentNoteSnapshot(syncTicket);
    if (!snapshot) return false;
    CommandResult answer;
    switch (read) {
        case Read::Status:
            WriteStatusAnswer(static_cast<int64_t>(snapshot->ListedCount(NoteFolder::Notes)),
                              static_cast<int64_t>(snapshot->ListedCount(NoteFolder::Trash)),
                              ManagerWindowVisible(), answer);
            break;
        case Read::Get: {
            bool inTrash = false;
            const NoteRecord* note = FindListedNote(*snapshot, request.args.GetString("id", ""), inTrash);
            if (note) {
                WriteGetAnswer(*note, inTrash, answer);
            } else {
                answer.ok = false;
                answer.code = "not_found";
                answer.message = "note not found";
            }
            break;
        }
        case Read::None:
            return false;
    }
    result = std::move(answer);
    return true;
}

}  // namespace dj
