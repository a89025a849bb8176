#pragma once
// What changes made by other programs mean for the open note windows: a window without an unsaved edit
// takes the new text and header, one with an unsaved edit saves its own text and the outside version is
// kept as a conflict copy, a window whose file was deleted closes without saving, and a note that arrives
// (created, restored or renamed into the folder) waits for its window's turn. Engine thread only.
#include <string>
#include <vector>

#include "engine/window_turns.h"
#include "notes/note_index.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"

namespace dj {

class OutsideChanges {
  public:
    // index is the one the changes were found by; all three must outlive this.
    OutsideChanges(NoteStore& store, const NoteIndex& index, WindowTurns& turns);

    // What outside changes mean for the open windows, then one changed event for the whole batch.
    void Reconcile(const std::vector<NoteFileChange>& changes);
    // Saved under a fresh id and shown in a window of its own, so that the user sees both versions.
    void SaveConflictCopy(const NoteRecord& outside);
    // A conflict copy is being saved: its own save is no outside change to keep a copy of.
    bool SavingCopy() const { return savingCopy_; }

  private:
    void CloseIfGone(const std::string& id);
    void FollowInWindow(const NoteRecord& outside);
    static void TakeHeaderIntoWindow(NoteWindow& window, const NoteRecord& outside);
    static void TakeIntoWindow(NoteWindow& window, const NoteRecord& outside);

    NoteStore& store_;
    const NoteIndex& index_;
    WindowTurns& turns_;
    bool savingCopy_ = false;
};

}  // namespace dj
