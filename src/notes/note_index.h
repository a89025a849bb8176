#pragma once
// The note files of both folders as the store's listing gives them, kept in memory, so that a lookup or a
// listing costs no reading of files. It holds one entry per *.note file (also those the listing leaves out,
// so that an unreadable file is not read again until it changes), in the order the file system enumerates
// them, and the stamp (size and times) each file had when it was read. Whoever owns it keeps it current:
// Refresh after a file may have changed, Rebuild when nothing can vouch for it any more. Engine thread only.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "notes/note_record.h"

namespace dj {

enum class NoteFolder { Notes, Trash };

// What tells a changed file from an unchanged one without reading it. Size and times alone do not: file
// times tick coarsely (two saves within a few milliseconds get the same ones), and a sync engine puts the
// other PC's file in place with that PC's time, so two texts of one length can match in all three. The
// file's identity (its index on the volume) tells them apart: a file put in place by a rename is a new
// file. A stamp whose identity is not known (a folder listing's) equals no other.
struct NoteFileStamp {
    std::uint64_t size = 0;
    FILETIME written{};
    FILETIME created{};
    std::uint64_t fileId = 0;  // 0: not known
    bool operator==(const NoteFileStamp& other) const;
};

// The file system's order of names in a folder: letter case ignored by the system's upper-case table, as
// NTFS keeps its directories, ties (possible on case-sensitive file systems) broken unit by unit.
struct FileNameOrder {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// One file's change as Refresh or Rebuild saw it. A record is "listed" when the listing would show it.
struct NoteFileChange {
    NoteFolder folder = NoteFolder::Notes;
    std::wstring fileName;
    bool listedBefore = false, listedAfter = false;
    NoteRecord before, after;
};

// One file's entry as the index shares it with readers on other threads: never changed once made, so any
// thread may read it while the index goes on.
struct SharedNoteEntry {
    std::wstring fileName;
    NoteRecord record;
    NoteFileStamp stamp;
    bool shown = false;  // the listing shows it, under record.id
};
using SharedNoteEntries = std::vector<std::shared_ptr<const SharedNoteEntry>>;

class NoteIndex {
  public:
    NoteIndex(std::wstring notesFolder, std::wstring trashFolder);

    // Lists both folders again. changes (when given) receives every file whose listed record differs from
    // what the index held. False when a folder could not be enumerated as a whole (the index then holds
    // what was found).
    bool Rebuild(std::vector<NoteFileChange>* changes);
    // Looks at one file again: read when its stamp differs from the one known, dropped when it is gone.
    // True (and change filled) when its listed record changed.
    bool Refresh(NoteFolder folder, const std::wstring& fileName, NoteFileChange* change);
    // Looks again at the files that could not be read when last seen (another program held them without
    // sharing, as while it writes them): no change notice may follow once that program lets go. Appends the
    // changes found.
    void RefreshUnsettled(std::vector<NoteFileChange>& changes);
    // Takes the record a save of ours just wrote into fileName of the notes folder: parsed from its file
    // form, as the listing would read it, with the file's stamp; nothing is read.
    void TakeSaved(const std::wstring& fileName, const NoteRecord& saved,
                   const BY_HANDLE_FILE_INFORMATION* savedFile = nullptr);
    // Takes a change the store made itself to the note file fileName: the record it just saved into the notes
    // folder, or (saved null) a move between the folders or a removal.
    void TakeStoreChange(const std::wstring& fileName, const NoteRecord* saved,
                         const BY_HANDLE_FILE_INFORMATION* savedFile = nullptr);
    // The store emptied the trash.
    void TakeTrashEmptied();
    // Entry of fileName moves between the folders without being read again when the file's stamp shows it
    // is the same file (a rename keeps size and times); otherwise both places are refreshed.
    void Move(NoteFolder from, NoteFolder to, const std::wstring& fileName);
    // True when the folder holds a file of that name, in any letter case.
    bool HoldsName(NoteFolder folder, const std::wstring& fileName) const;
    // The stamp the index knows for the file; false when it knows no such file.
    bool KnownStamp(NoteFolder folder, const std::wstring& fileName, NoteFileStamp& stamp) const;

    // True while the order of every enumeration seen so far followed FileNameOrder, so that files found
    // later can be put in their place. When false, listings must come from the folders themselves.
    bool OrderKnown() const { return orderKnown_; }

    // The listed records in listing order.
    template <typename Visit>
    void ForEachListed(NoteFolder folder, Visit visit) const {
        for (const auto& [name, entry] : Of(folder).entries)
            if (entry.shown && !visit(entry.record)) return;
    }
    // Every file name the index holds for the folder, listed or not.
    void Names(NoteFolder folder, std::vector<std::wstring>& names) const;
    size_t ListedCount(NoteFolder folder) const { return Of(folder).listedCount; }
    std::vector<NoteRecord> Listed(NoteFolder folder) const;
    // The first listed record (listing order) whose id equals id in ASCII letter case; null when none.
    const NoteRecord* Find(NoteFolder folder, std::string_view id) const;
    // The file name of the first listed record with that id; empty when none.
    std::wstring FileOf(NoteFolder folder, std::string_view id) const;

    // Every entry of the folder, listed or not, in listing order. An entry unchanged since the last call
    // is the same shared object again, so that a copy after one change copies pointers, not texts.
    void Share(NoteFolder folder, SharedNoteEntries& into) const;
    // Files that could not be read when last seen, looked at again before every answer.
    bool HasUnsettled() const { return !unsettled_.empty(); }

    // Bytes held by the index beyond the records' own fixed size: texts, names, tree and hash nodes (an
    // estimate for the benchmark).
    size_t ApproximateBytes() const;

    const std::wstring& FolderPath(NoteFolder folder) const {
        return folder == NoteFolder::Notes ? notesFolder_ : trashFolder_;
    }

  private:
    struct Entry {
        NoteRecord record;
        NoteFileStamp stamp;
        bool listed = false;  // the file holds a note the listing could show, were it alone
        bool shown = false;   // the listing shows it, under record.id
        // The id the file settled on, kept only while the shared-id rule gives record another id or hides
        // it (another file claims the same id).
        std::string settledId;
        // What Share gave out for this entry; dropped whenever the entry changes.
        mutable std::shared_ptr<const SharedNoteEntry> shared;
    };
    struct FolderEntries {
        std::map<std::wstring, Entry, FileNameOrder> entries;
        // Lower-case id of every shown record to the file names that carry it.
        std::unordered_map<std::string, std::vector<std::wstring>> byId;
        size_t listedCount = 0;
        size_t reassigned = 0;  // entries whose settledId is kept
    };

    FolderEntries& Of(NoteFolder folder) { return folder == NoteFolder::Notes ? notes_ : trash_; }
    const FolderEntries& Of(NoteFolder folder) const { return folder == NoteFolder::Notes ? notes_ : trash_; }
    bool ListFolder(NoteFolder folder, FolderEntries& into,
                    std::vector<std::pair<NoteFolder, std::wstring>>& unread);
    static bool ReadEntry(const std::wstring& path, const std::wstring& fileName, Entry& entry);
    // Settle false defers the shared-id rule to one ResolveSharedIds of the whole folder.
    static void Put(FolderEntries& folder, const std::wstring& fileName, Entry entry, bool settle = true);
    static void Drop(FolderEntries& folder, const std::wstring& fileName, bool settle = true);
    static void ResolveSharedIds(FolderEntries& folder);
    static void Diff(NoteFolder folder, const FolderEntries& before, const FolderEntries& after,
                     std::vector<NoteFileChange>& changes);

    std::wstring notesFolder_, trashFolder_;
    FolderEntries notes_, trash_;
    std::vector<std::pair<NoteFolder, std::wstring>> unsettled_;
    bool orderKnown_ = true;
};

// The stamp of a file now; false when it does not exist or is a folder.
bool ReadNoteFileStamp(const std::wstring& path, NoteFileStamp& stamp);

}  // namespace dj
