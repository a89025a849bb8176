#pragma once
// The engine's copy of the note folders in memory (a NoteIndex), and how it follows the disk: the store tells
// it of every change the engine makes itself, and a watch of the notes folder (trash included) reports every
// change made by other programs. Changes from outside also reach the open note windows: a window without an
// unsaved edit takes the new text and header, one with an unsaved edit saves its own text and the outside
// version is kept as a conflict copy, a window whose file was deleted closes without saving, and a note that
// arrives (created, restored or renamed into the folder) opens its window. Each batch of outside changes
// pushes one changed event. Engine thread only.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/note_snapshot.h"
#include "notes/note_index.h"
#include "notes/note_store.h"

namespace dj {

// Posted by the watch to the engine window when changes are waiting, and by the sync itself while windows
// are still to open (wParam 0, lParam 0).
inline constexpr UINT WM_ENGINE_NOTES_CHANGED = WM_APP + 2;

// Builds the index from the folders of store (which must outlive it until StopNoteSync) and starts the watch;
// notices go to engineWindow.
void StartNoteSync(NoteStore& store, HWND engineWindow);
void StopNoteSync();

// Brings the index up to date with every change made on disk before the call: the watch's pending changes
// are taken and applied, or, when the watch cannot vouch for them, both folders are listed again. Called
// before every command that answers from the index; also when the watch's notice arrives.
void SyncNotesNow();
// Commands that read and answer one note only (update): a look at that note's file (NoteFileVouch) can
// stand for the round through the watch, which their API requests therefore do not ask for ahead.
bool AnswersFromItsNoteFile(std::string_view cmd);
// For the command now running, about the one active note id: looks once at the note's file. Holds() when
// the index holds that file as it is on disk (the same stamp): the command then needs no SyncNotesNow, and
// while the vouch lives a save of the note needs no second look at its file.
class NoteFileVouch {
  public:
    explicit NoteFileVouch(std::string_view id);
    ~NoteFileVouch();
    NoteFileVouch(const NoteFileVouch&) = delete;
    NoteFileVouch& operator=(const NoteFileVouch&) = delete;
    bool Holds() const { return holds_; }

  private:
    bool holds_;
};
// Any thread, as an API request arrives: asks the watch for the round its command's sync waits for, so that
// the round is done while the request travels to the engine thread. The ticket goes with the request; 0
// when no watch runs. The round takes every change made before the ask; requests that ask while one round
// is on its way share the next.
unsigned long long AskNoteSyncRound();
// Any thread: the published snapshot of the notes when it holds every change made on disk before the round
// of syncTicket was asked, as the engine's own sync would: the watch's round is waited for, and each file the
// watch has reported since the engine last took its changes must still have the stamp the snapshot knows
// (the engine's own saves do). Null when it cannot vouch for that (an outside change waits for the engine,
// the watch overflowed or is not running): the read then goes to the engine thread.
std::shared_ptr<const NoteSnapshot> CurrentNoteSnapshot(unsigned long long syncTicket);
// The API request about to run on the engine thread has the ticket AskNoteSyncRound gave it (0 once it has
// run): its command's sync collects that round instead of asking one.
void SetRunningRequest(unsigned long long syncTicket);

// WM_ENGINE_NOTES_CHANGED: syncs, then opens a few of the windows still to open (notes that other programs
// created or restored, one each as a started note has; notes created while requests were waiting) and posts
// itself again while any remain. Waiting requests go first, unless a window has waited too long.
void OnNotesChangedNotice();

// A note just created and saved whose window opens at a later turn, once waiting requests have gone, and
// then saves its own text and rectangle; nothing happens if the note is gone or has a window by then.
void OpenNoteWindowSoon(const std::string& id);
// The notes listed as the engine starts: their windows open a few per turn in this order, after the turn
// that starts the API, so that commands answer while the desktop fills; a note gone or given a window by then
// is left out.
void OpenStartedNoteWindowsSoon(const std::vector<NoteRecord>& notes);
// Called after each request: gives the windows still to open their turn once no request waits, or when
// one has waited too long.
void OfferWaitingWindowsATurn();
// Windows still to open: they count where the next new note is placed.
size_t NoteWindowsWaitingToOpen();
// Calls visit with the record of every note whose window is still to open (as the index holds it).
void ForEachNoteWaitingToOpen(const std::function<void(const NoteRecord&)>& visit);

// The index the commands answer from after SyncNotesNow; null when they must list the folders themselves
// (no store, or a file system whose listing order the index cannot reproduce).
const NoteIndex* CommandNoteIndex();

// The first line of a conflict copy: where the text came from.
std::string ConflictCopyFirstLine(const std::string& originalId, const std::string& when);

// For tests: the watch's buffer of changes between two reads (a small one overflows at once), applied at the
// next StartNoteSync; the running watch's next read fails, as if its folder went away; and how many full
// relistings the running sync has made.
void SetNoteWatchBufferForTests(DWORD bytes);
void RefuseNextNoteWatchReadForTests();
int NoteSyncRelistingsForTests();

}  // namespace dj
