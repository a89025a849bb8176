#include "engine/note_snapshot.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/ascii_case.h"

namespace dj {
namespace {

struct Published {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<const NoteSnapshot> latest;
};

// Never destroyed: a server thread may still read it while the process exits.
Published& ThePublished() {
    static Published* const published = new Published;
    return *published;
}

}  // namespace

const NoteRecord* NoteSnapshot::Find(NoteFolder folder, std::string_view id) const {
    for (const auto& entry : Entries(folder)) {
        if (entry->shown && AsciiEqualsIgnoreCase(entry->record.id, id)) return &entry->record;
    }
    return nullptr;
}

const SharedNoteEntry* NoteSnapshot::ByName(NoteFolder folder, const std::wstring& fileName) const {
    const SharedNoteEntries& entries = Entries(folder);
    const FileNameOrder less;
    const auto at = std::lower_bound(entries.begin(), entries.end(), fileName,
                                     [&less](const std::shared_ptr<const SharedNoteEntry>& e,
                                             const std::wstring& name) { return less(e->fileName, name); });
    if (at == entries.end() || (*at)->fileName != fileName) return nullptr;
    return at->get();
}

void PublishNoteSnapshot(const NoteIndex* index, unsigned long long watchTaken) {
    std::shared_ptr<NoteSnapshot> made;
    if (index) {
        made = std::make_shared<NoteSnapshot>();
        made->notesFolder = index->FolderPath(NoteFolder::Notes);
        made->trashFolder = index->FolderPath(NoteFolder::Trash);
        index->Share(NoteFolder::Notes, made->notes);
        index->Share(NoteFolder::Trash, made->trash);
        made->notesListed = index->ListedCount(NoteFolder::Notes);
        made->trashListed = index->ListedCount(NoteFolder::Trash);
        made->watchTaken = watchTaken;
        made->unsettled = index->HasUnsettled() || !index->OrderKnown();
    }
    std::shared_ptr<const NoteSnapshot> replaced;
    Published& published = ThePublished();
    {
        std::lock_guard<std::mutex> hold(published.lock);
        replaced = std::exchange(published.latest, std::move(made));
    }
    published.changed.notify_all();
    // The one before goes here, outside the lock, unless a read still holds it.
}

std::shared_ptr<const NoteSnapshot> LatestNoteSnapshot() {
    Published& published = ThePublished();
    std::lock_guard<std::mutex> hold(published.lock);
    return published.latest;
}

std::shared_ptr<const NoteSnapshot> WaitForNoteSnapshot(unsigned long long watchTaken, DWORD waitMs) {
    Published& published = ThePublished();
    std::unique_lock<std::mutex> hold(published.lock);
    published.changed.wait_for(hold, std::chrono::milliseconds(waitMs), [&] {
        return !published.latest || published.latest->watchTaken >= watchTaken;
    });
    return published.latest;
}

}  // namespace dj
