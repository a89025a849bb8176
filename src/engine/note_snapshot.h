#pragma once
// What reads of the notes need, as the engine thread last published it: both folders' entries in listing
// order, shared and never changed once published, so that a read answers on its own thread while the
// engine thread opens, paints or fills a window. The engine thread publishes a new snapshot after each
// change of its index; a read takes the latest one only when it vouches for every change made on disk
// before the read was handed over (CurrentNoteSnapshot), and otherwise goes to the engine thread as before.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "notes/note_index.h"

namespace dj {

struct NoteSnapshot {
    std::wstring notesFolder, trashFolder;
    SharedNoteEntries notes, trash;
    size_t notesListed = 0, trashListed = 0;
    // How many of the folder watch's changes the index had taken when this was made: those taken later are
    // not in it.
    unsigned long long watchTaken = 0;
    // The index could not vouch for itself: it had files to read again, or a listing order it cannot keep.
    bool unsettled = false;

    // The same answers as the index's own lookups, from the published entries.
    size_t ListedCount(NoteFolder folder) const {
        return folder == NoteFolder::Notes ? notesListed : trashListed;
    }
    template <typename Visit>
    void ForEachListed(NoteFolder folder, Visit visit) const {
        for (const auto& entry : Entries(folder))
            if (entry->shown && !visit(entry->record)) return;
    }
    // The first listed record whose id equals id in ASCII letter case; null when none.
    const NoteRecord* Find(NoteFolder folder, std::string_view id) const;
    // The entry of that exact file name; null when the folder held none.
    const SharedNoteEntry* ByName(NoteFolder folder, const std::wstring& fileName) const;
    const SharedNoteEntries& Entries(NoteFolder folder) const {
        return folder == NoteFolder::Notes ? notes : trash;
    }
};

// Engine thread: makes and publishes the snapshot of index, which has taken watchTaken of the watch's
// changes. Null withdraws it (the sync stopped).
void PublishNoteSnapshot(const NoteIndex* index, unsigned long long watchTaken);

// Any thread: the latest snapshot, null when none.
std::shared_ptr<const NoteSnapshot> LatestNoteSnapshot();

// Any thread: waits at most waitMs for a snapshot made after watchTaken changes had been taken.
std::shared_ptr<const NoteSnapshot> WaitForNoteSnapshot(unsigned long long watchTaken, DWORD waitMs);

}  // namespace dj
