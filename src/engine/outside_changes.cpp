#include "engine/outside_changes.h"

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/note_sync.h"
#include "notes/local_time_stamp.h"

namespace dj {

namespace {

// A conflict copy opens this far below and to the right of its original.
constexpr int kConflictCopyOffset = 28;

}  // namespace

OutsideChanges::OutsideChanges(NoteStore& store, const NoteIndex& index, WindowTurns& turns)
    : store_(store), index_(index), turns_(turns) {}

void OutsideChanges::Reconcile(const std::vector<NoteFileChange>& changes) {
    if (changes.empty()) return;
    for (const NoteFileChange& change : changes) {
        if (change.folder != NoteFolder::Notes) continue;
        if (change.listedBefore && (!change.listedAfter || change.after.id != change.before.id))
            CloseIfGone(change.before.id);
        if (!change.listedAfter) continue;
        if (change.listedBefore && change.after.id == change.before.id) {
            FollowInWindow(change.after);
        } else if (!FindNoteWindow(change.after.id)) {
            // Created, restored or renamed into the folder by another program: the note shows on the
            // desktop as a started or restored one does; the windows open a few per turn.
            turns_.Queue(change.after.id);
        }
    }
    turns_.AskForAnotherTurn();
    PushEngineEvent(kEngineChangedEvent);
}

void OutsideChanges::CloseIfGone(const std::string& id) {
    if (index_.Find(NoteFolder::Notes, id)) return;
    NoteWindow* window = FindNoteWindow(id);
    if (!window) return;
    // Deleted (or moved away) by someone else: nothing to save back.
    window->store = nullptr;
    ::DestroyWindow(window->window);
}

void OutsideChanges::FollowInWindow(const NoteRecord& outside) {
    NoteWindow* window = FindNoteWindow(outside.id);
    if (!window || window->record == outside) return;
    if (!NoteTextEdited(*window)) {
        TakeIntoWindow(*window, outside);
    } else if (outside.body != window->record.body) {
        // Neither text is lost: the outside version becomes a note of its own, then the window saves its
        // own text over the file as it would have.
        SaveConflictCopy(outside);
        SaveNoteWindow(*window);
    } else {
        // Only the header changed outside: the window takes it and keeps what is being typed.
        TakeHeaderIntoWindow(*window, outside);
        SaveNoteWindow(*window);
    }
}

void OutsideChanges::TakeHeaderIntoWindow(NoteWindow& window, const NoteRecord& outside) {
    NoteRecord& r = window.record;
    r.folder = outside.folder;
    r.color = outside.color;
    r.alpha = outside.alpha;
    r.top = outside.top;
    r.alarm = outside.alarm;
    r.created = outside.created;
    RefreshNoteBrushes(window);
    ApplyNoteZOrder(window);
    ApplyNoteAlpha(window);
}

// The window shows the new text and header, and takes the new place and size as an update's window does
// (a rolled-up strip its width too: the next save writes the width the window shows). Its roll-up stays
// as the window shows it.
void OutsideChanges::TakeIntoWindow(NoteWindow& window, const NoteRecord& outside) {
    NoteRecord taken = outside;
    taken.rollup = window.record.rollup;
    ApplyNoteRecord(window, taken, false);
    ApplyNotePlace(window);
}

void OutsideChanges::SaveConflictCopy(const NoteRecord& outside) {
    NoteRecord copy = outside;
    copy.id = store_.NewUnusedNoteId();
    const std::string now = LocalTimeStamp();
    copy.body = ConflictCopyFirstLine(outside.id, now) + "\r\n" + outside.body;
    copy.x += kConflictCopyOffset;
    copy.y += kConflictCopyOffset;
    copy.modified = now;
    savingCopy_ = true;
    const bool saved = store_.SaveNote(copy);
    savingCopy_ = false;
    if (saved) OpenNoteWindow(&store_, copy);
}

std::string ConflictCopyFirstLine(const std::string& originalId, const std::string& when) {
    return "冲突副本：便笺 " + originalId + " 在程序外被修改，" + when + " 另存于此";
}

}  // namespace dj
