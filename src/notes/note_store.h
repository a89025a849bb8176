#pragma once
// The notes on disk: one file per note in base\notes, trashed notes in base\notes\trash, saves being written
// in base\.notes-saving. No cache: every listing reads the folders again, so they are the only truth. Used on
// the engine thread only; the id counter is the one value shared between threads.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notes/note_record.h"
#include "platform/unique_handle.h"

namespace dj {

// Larger note files are left out of listings and recovery; a file of exactly this size is still read.
inline constexpr std::uint64_t kMaxNoteFileBytes = 8u * 1024u * 1024u;

// The folder of the running executable, kept in UTF-16 so that any folder name works. Empty on failure.
std::wstring ExecutableFolder();

// The listing's rule for the record read from one note file: the file's name gives the id whenever it can
// be one, so that every operation and save of the note reaches that file; the inner id speaks only for a
// name that cannot (non-ASCII), and never for a sync engine's conflict copy. False when no usable id is
// left: the file is left out.
bool SettleListedId(NoteRecord& record, std::wstring_view fileName);

// Told of every change the store itself makes to note files, on the thread that made it, so that a copy of
// the folders kept elsewhere can follow without reading them again.
class NoteStoreObserver {
  public:
    // SaveNote is about to replace the file of record.id in the notes folder.
    virtual void BeforeNoteSave(const NoteRecord& record) = 0;
    // The files of id in the notes folder and the trash may have changed. saved: what the notes folder's
    // file now holds, when a save succeeded; null otherwise. savedFile: what that file was right after the
    // save put it in place, read from the saved file itself, when the save could; null otherwise.
    virtual void NoteFilesChanged(std::string_view id, const NoteRecord* saved,
                                  const BY_HANDLE_FILE_INFORMATION* savedFile) = 0;
    // EmptyTrash ran.
    virtual void TrashEmptied() = 0;

  protected:
    ~NoteStoreObserver() = default;
};

class NoteStore {
  public:
    // Called between attempts of a save's final rename while another program holds the target: attempt
    // counts from 1, delayMs is the pause the store wants. The default sleeps for delayMs.
    using RetryPause = void (*)(void* context, int attempt, unsigned delayMs);

    // Any absolute folder (the executable's folder in the program, a temporary one in tests). Touches
    // nothing on disk.
    explicit NoteStore(std::wstring_view baseFolder);

    const std::wstring& NotesFolder() const { return notesFolder_; }
    const std::wstring& TrashFolder() const { return trashFolder_; }

    // True if both folders exist or were created.
    bool PrepareFolders() const;
    // Moves interrupted saves into place (trash folder first, then notes folder); returns how many.
    int RecoverTempFiles() const;

    // Always true; the list is replaced by every readable note of the folder, in enumeration order.
    bool ListNotes(std::vector<NoteRecord>& notes) const;
    bool ListTrash(std::vector<NoteRecord>& notes) const;

    // Atomic replace of the note's file in the notes folder; true if it now holds exactly the record. A
    // record whose file would exceed kMaxNoteFileBytes is refused. When another program keeps the note's file
    // from being replaced, the complete new text stays as the pending save that recovery puts in place at the
    // next start, unless the caller discards it.
    bool SaveNote(const NoteRecord& record) const;
    // Removes the pending save SaveNote left for id, so that a save reported as failed is never applied
    // later.
    void DiscardPendingSave(std::string_view id) const;
    bool MoveToTrash(std::string_view id) const;
    bool RestoreFromTrash(std::string_view id) const;
    bool DeleteFromTrash(std::string_view id) const;
    // Number of trashed note files deleted.
    int EmptyTrash() const;

    // A new id from the local time and a process-wide counter; safe from any thread.
    static std::string NewNoteId();
    // A new id that names no file of this store yet, active or trashed (nor a pending save): a clock set
    // back, or notes from a machine ahead, must not make a new note replace an old one. noteFileExists, when
    // given, answers for the note files of both folders from what its owner knows of them (the engine's
    // index), and pending saves are those the store left or found at recovery: under Wine, looking for a
    // name the disk lacks scans the whole folder.
    std::string NewUnusedNoteId(
        const std::function<bool(std::string_view id)>& noteFileExists = nullptr) const;

    // Null for none. Not owned; it must outlive its use by the store.
    void SetObserver(NoteStoreObserver* observer) { observer_ = observer; }

    void SetRetryPause(RetryPause pause, void* context) {
        retryPause_ = pause;
        retryContext_ = context;
    }

  private:
    // placed and placedKnown as TryReplaceFile gives them.
    bool WriteNote(const NoteRecord& record, BY_HANDLE_FILE_INFORMATION& placed, bool& placedKnown) const;
    // Writes and flushes the text of a save that is not in place yet; its path, or empty on failure. written
    // receives the file, still open for its rename.
    // inSavingFolder tells whether it lies in the saving folder or, where that could not be used, beside the
    // note.
    std::wstring WritePartialFile(std::string_view id, const std::string& bytes, UniqueFile& written,
                                  bool& inSavingFolder) const;
    // The complete text of a save that waits for another program to let go of the note file.
    std::wstring PendingPath(std::string_view id) const;
    bool MoveNoteToTrash(std::string_view id) const;
    // Removes the pending save file of id, and an earlier build's temporary file of it, unless the store
    // knows there is none.
    void RemovePendingSave(std::string_view id) const;
    void RemoveOlderTemp(std::string_view id) const;

    std::wstring notesFolder_;
    std::wstring trashFolder_;
    // Where saves write before their text is complete (see WritePartialFile); made at the first save.
    std::wstring savingFolder_;
    mutable bool savingFolderReady_ = false;
    // Ids whose pending save file lies in the saving folder: left by a save that had to wait. New ids are
    // checked against these instead of the disk when their owner knows the note files.
    mutable std::set<std::string> pendingSaves_;
    // Ids whose earlier build's temporary file ("ID.note.tmp") recovery left beside the note.
    mutable std::set<std::string> olderTemps_;
    // Recovery has looked at every pending save file: from then on pendingSaves_ and olderTemps_ name all of
    // them (the engine is the folders' one writer), and a save of any other note has none to remove.
    mutable bool pendingSavesKnown_ = false;
    NoteStoreObserver* observer_ = nullptr;
    RetryPause retryPause_ = nullptr;
    void* retryContext_ = nullptr;
};

}  // namespace dj
