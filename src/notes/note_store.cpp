#include "notes/note_store.h"

#include <windows.h>

#include <atomic>
#include <cwctype>

#include "notes/note_file_io.h"
#include "notes/note_format.h"
#include "notes/note_id.h"
#include "platform/ascii_case.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

constexpr std::wstring_view kNoteExtension = L".note";
// A save writes and flushes "ID.note.part" in the saving folder first; only a complete file is renamed, onto
// the note or, while another program holds the note, to "ID.note.pending" in the same folder. So a pending
// file is
// always complete and recovery may put it in place, while a ".part" file may have been cut short by a
// crash or a power cut and is removed.
constexpr std::wstring_view kPartialExtension = L".part";
constexpr std::wstring_view kPendingExtension = L".pending";
// The saving folder lies beside the notes folder, not inside it: a sync engine that keeps the notes folder in
// step on several machines would carry half-written saves to the others, and their pending saves would land
// on notes that were changed there meanwhile. On the same volume, so the final rename stays atomic. Having
// a folder of its own also spares a scan under Wine, where creating a name that a folder lacks scans the
// whole folder.
constexpr std::wstring_view kSavingFolderName = L".notes-saving";
// When the saving folder cannot be made, a save writes beside the note under a name that only the store
// writes, so that recovery knows the file as its own.
constexpr std::wstring_view kBesidePartialExtension = L".deskjotter-part";
// What earlier builds left: "ID.note.tmp" beside the notes (cut short where a crash came during the write),
// and a hidden saving folder inside the notes folder.
constexpr std::wstring_view kOlderTempExtension = L".tmp";
constexpr std::wstring_view kOlderSavingFolderName = L".saving";

// Pauses between rename attempts while another program holds the note file: ten attempts, about a quarter
// second in all, long enough for an indexer or virus scanner to let go, short enough not to stall the UI.
constexpr unsigned kRenamePausesMs[] = {2, 4, 8, 12, 20, 30, 40, 60, 70};
constexpr int kRenameAttempts = static_cast<int>(std::size(kRenamePausesMs)) + 1;

// Ids are printable ASCII once checked, so widening byte by byte is the conversion.
std::wstring WidenId(std::string_view id) {
    return std::wstring(id.begin(), id.end());
}

std::wstring NotePath(const std::wstring& folder, std::string_view id) {
    return folder + L"\\" + WidenId(id) + std::wstring(kNoteExtension);
}

// Anything at that path, a folder too: a new id must not name it either.
bool PathExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Calls visit(fileName) for every plain file of folder matching pattern.
template <typename Visit>
void ForEachFile(const std::wstring& folder, std::wstring_view pattern, Visit visit) {
    WIN32_FIND_DATAW data;
    const std::wstring query = folder + L"\\" + std::wstring(pattern);
    UniqueFindHandle find(::FindFirstFileExW(query.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) visit(std::wstring_view(data.cFileName));
    } while (::FindNextFileW(find.Get(), &data));
}

void ListFolder(const std::wstring& folder, std::vector<NoteRecord>& notes) {
    notes.clear();
    std::vector<std::string> nameIds;  // the id each listed file's name stands for
    std::string bytes;
    ForEachFile(folder, L"*.note", [&](std::wstring_view name) {
        if (name.size() <= kNoteExtension.size()) return;
        if (!ReadNoteFile(folder + L"\\" + std::wstring(name), bytes)) return;
        NoteRecord record;
        ParseNote(bytes, record);
        std::string nameId = NoteIdFromFileName(name);
        if (!SettleListedId(record, name)) return;
        notes.push_back(std::move(record));
        nameIds.push_back(std::move(nameId));
    });
    std::vector<ListedIdClaim> claims;
    claims.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) claims.push_back({notes[i].id, nameIds[i]});
    std::vector<std::string> ids = ResolveSharedIds(claims);
    std::vector<NoteRecord> unique;
    unique.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        if (ids[i].empty()) continue;
        notes[i].id = std::move(ids[i]);
        unique.push_back(std::move(notes[i]));
    }
    notes = std::move(unique);
}

// True when the folder is there to write in; a folder made here is hidden, as it holds nothing of the user's.
bool MakeHiddenFolder(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
        return true;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

void DefaultPause(void*, int, unsigned delayMs) {
    ::Sleep(delayMs);
}

// Moves a complete pending save onto its note file unless that file is newer.
bool FinishPendingSave(const std::wstring& pending, const std::wstring& target) {
    WIN32_FILE_ATTRIBUTE_DATA pendingData{}, targetData{};
    if (!::GetFileAttributesExW(pending.c_str(), GetFileExInfoStandard, &pendingData)) return false;
    if (::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &targetData) &&
        ::CompareFileTime(&targetData.ftLastWriteTime, &pendingData.ftLastWriteTime) > 0) {
        return false;
    }
    return ::MoveFileExW(pending.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The id a name of the form "ID.note<extension>" stands for, or empty.
std::string IdOfNoteFileWith(std::wstring_view name, std::wstring_view extension) {
    if (name.size() <= extension.size() || IsForeignFileName(name)) return {};
    std::wstring_view noteName = name.substr(0, name.size() - extension.size());
    // File names compare without case on Windows.
    if (::CompareStringOrdinal(name.data() + noteName.size(), static_cast<int>(extension.size()),
                               extension.data(), static_cast<int>(extension.size()), TRUE) != CSTR_EQUAL) {
        return {};
    }
    std::string id = NoteIdFromFileName(noteName);
    return IsSafeNoteId(id) ? id : std::string();
}

void DeleteEvery(const std::wstring& folder, std::wstring_view pattern) {
    ForEachFile(folder, pattern, [&](std::wstring_view name) {
        if (!IsForeignFileName(name)) ::DeleteFileW((folder + L"\\" + std::wstring(name)).c_str());
    });
}

// Under Wine, every ReplaceFileW that fails leaves an empty "rfXXXX.tmp" beside its target.
void RemoveEmptyReplaceLeftovers(const std::wstring& folder) {
    ForEachFile(folder, L"rf*.tmp", [&](std::wstring_view name) {
        bool hex = name.size() >= 7 && name.size() <= 10;  // "rf" + 1 to 4 hex digits + ".tmp"
        for (size_t i = 2; hex && i + 4 < name.size(); ++i) hex = std::iswxdigit(name[i]) != 0;
        if (!hex) return;
        const std::wstring path = folder + L"\\" + std::wstring(name);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
            data.nFileSizeLow == 0)
            ::DeleteFileW(path.c_str());
    });
}

// Takes over what earlier builds left in folder: their "ID.note.tmp" could have been cut short by a crash, so
// it never replaces a note; it becomes the note only where no file of that id is left, active or trashed, and
// it holds that note. Gives how many it moved into place; leftOver receives the ids of those that stay.
int TakeOverOlderTemps(const std::wstring& folder, const std::wstring& notesFolder,
                       const std::wstring& trashFolder, std::set<std::string>* leftOver) {
    int recovered = 0;
    std::string bytes;
    ForEachFile(folder, L"*.note.tmp", [&](std::wstring_view name) {
        const std::string id = IdOfNoteFileWith(name, kOlderTempExtension);
        if (id.empty()) return;
        const std::wstring temp = folder + L"\\" + std::wstring(name);
        const bool noteLeft = IsFile(NotePath(notesFolder, id)) || IsFile(NotePath(trashFolder, id));
        NoteRecord record;
        if (!noteLeft && ReadNoteFile(temp, bytes)) ParseNote(bytes, record);
        if (!noteLeft && AsciiLowered(record.id) == AsciiLowered(id) &&
            ::MoveFileExW(temp.c_str(), NotePath(folder, id).c_str(), MOVEFILE_WRITE_THROUGH)) {
            ++recovered;
        } else if (leftOver) {
            leftOver->insert(id);
        }
    });
    return recovered;
}

bool MoveNote(const std::wstring& fromFolder, const std::wstring& toFolder, std::string_view id) {
    if (!IsSafeNoteId(id)) return false;
    const std::wstring source = NotePath(fromFolder, id);
    if (!IsFile(source)) return false;
    return ::MoveFileExW(source.c_str(), NotePath(toFolder, id).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

bool SettleListedId(NoteRecord& record, std::wstring_view fileName) {
    if (IsForeignFileName(fileName)) return false;
    // A note is known by the name of its file whenever that name can be an id: it is the one path every
    // operation and every save of the note reaches. Known by an inner id that names another file, the note's
    // saves would make that file: a copy (a sync engine's conflict copy, Explorer's "X - Copy", a renamed
    // file) would take its original's saves, bring a trashed original back and leave one more file at every
    // start. Only a name that cannot be an id lets the inner id speak, and never for a conflict copy, which
    // carries the original's id.
    const std::string nameId = NoteIdFromFileName(fileName);
    if (IsSafeNoteId(nameId)) {
        record.id = nameId;
        return true;
    }
    if (IsSyncConflictFileName(fileName)) return false;
    return IsSafeNoteId(record.id);
}

std::wstring ExecutableFolder() {
    // Long-path aware: grow the buffer instead of cutting the path.
    std::wstring path(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

NoteStore::NoteStore(std::wstring_view baseFolder) {
    std::wstring base(baseFolder);
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    notesFolder_ = base + L"\\notes";
    trashFolder_ = notesFolder_ + L"\\trash";
    savingFolder_ = base + L"\\" + std::wstring(kSavingFolderName);
}

bool NoteStore::PrepareFolders() const {
    // "\notes" alone is 6 units: a base of at most one character is no usable folder.
    if (notesFolder_.size() <= 7) return false;
    return CreateFolder(notesFolder_) && CreateFolder(trashFolder_);
}

int NoteStore::RecoverTempFiles() const {
    int recovered = 0;
    // The saving folder is the store's own: every unfinished write in it goes, every complete pending save
    // takes its note's place unless the note is newer, and one that is older is outdated.
    DeleteEvery(savingFolder_, L"*.part");
    ForEachFile(savingFolder_, L"*.note.pending", [&](std::wstring_view name) {
        const std::wstring pending = savingFolder_ + L"\\" + std::wstring(name);
        const std::string id = IdOfNoteFileWith(name, kPendingExtension);
        if (!id.empty() && FinishPendingSave(pending, NotePath(notesFolder_, id))) {
            ++recovered;
        } else {
            ::DeleteFileW(pending.c_str());
        }
    });
    // Earlier builds' unfinished writes, in the saving folder they kept inside the notes folder.
    const std::wstring olderSaving = notesFolder_ + L"\\" + std::wstring(kOlderSavingFolderName);
    DeleteEvery(olderSaving, L"*.note.part");
    ::RemoveDirectoryW(olderSaving.c_str());
    for (const std::wstring* folder : {&trashFolder_, &notesFolder_}) {
        DeleteEvery(*folder, L"*.note.deskjotter-part");
        RemoveEmptyReplaceLeftovers(*folder);
    }
    recovered += TakeOverOlderTemps(trashFolder_, notesFolder_, trashFolder_, nullptr);
    recovered += TakeOverOlderTemps(notesFolder_, notesFolder_, trashFolder_, &olderTemps_);
    pendingSavesKnown_ = true;
    return recovered;
}

bool NoteStore::ListNotes(std::vector<NoteRecord>& notes) const {
    ListFolder(notesFolder_, notes);
    return true;
}

bool NoteStore::ListTrash(std::vector<NoteRecord>& notes) const {
    ListFolder(trashFolder_, notes);
    return true;
}

bool NoteStore::SaveNote(const NoteRecord& record) const {
    if (!IsSafeNoteId(record.id)) return false;
    if (observer_) observer_->BeforeNoteSave(record);
    BY_HANDLE_FILE_INFORMATION placed{};
    bool placedKnown = false;
    const bool saved = WriteNote(record, placed, placedKnown);
    if (observer_)
        observer_->NoteFilesChanged(record.id, saved ? &record : nullptr,
                                    saved && placedKnown ? &placed : nullptr);
    return saved;
}

bool NoteStore::WriteNote(const NoteRecord& record, BY_HANDLE_FILE_INFORMATION& placed,
                          bool& placedKnown) const {
    placedKnown = false;
    const std::wstring target = NotePath(notesFolder_, record.id);
    const std::string bytes = SerializeNote(record);
    // A file the store could not read back would vanish from every listing.
    if (bytes.size() > kMaxNoteFileBytes) return false;
    UniqueFile written;
    bool inSavingFolder = false;
    const std::wstring partial = WritePartialFile(record.id, bytes, written, inSavingFolder);
    if (partial.empty()) return false;
    // Complete and on the disk: straight into place when nobody holds the note file, one rename instead of
    // two on every save.
    switch (TryReplaceFile(written, partial, target, &placed, &placedKnown)) {
        case RenameOutcome::Done:
            // A save that had to wait, or a crash, may have left an older text in a pending file.
            RemovePendingSave(record.id);
            return true;
        case RenameOutcome::Failed:
            ::DeleteFileW(partial.c_str());
            return false;
        case RenameOutcome::Busy:
            break;
    }
    // Held: the text waits under the name recovery trusts until the holder lets go. Only the saving folder
    // holds such names; a save that had to write beside the note fails, and its window tries again.
    const std::wstring pending = PendingPath(record.id);
    if (!inSavingFolder || !::MoveFileExW(partial.c_str(), pending.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(partial.c_str());
        return false;
    }
    pendingSaves_.insert(record.id);
    RenameOutcome outcome = RenameOutcome::Busy;
    for (int attempt = 1; outcome == RenameOutcome::Busy; ++attempt) {
        // Still held: the flushed pending file stays, and the recovery at the next start puts it in place.
        if (attempt >= kRenameAttempts) return false;
        (retryPause_ ? retryPause_ : DefaultPause)(retryContext_, attempt, kRenamePausesMs[attempt - 1]);
        outcome = TryReplaceFile(pending, target);
    }
    if (outcome == RenameOutcome::Failed) ::DeleteFileW(pending.c_str());
    pendingSaves_.erase(record.id);
    if (outcome == RenameOutcome::Done) RemoveOlderTemp(record.id);
    return outcome == RenameOutcome::Done;
}

std::wstring NoteStore::PendingPath(std::string_view id) const {
    return savingFolder_ + L"\\" + WidenId(id) + std::wstring(kNoteExtension) +
           std::wstring(kPendingExtension);
}

std::wstring NoteStore::WritePartialFile(std::string_view id, const std::string& bytes, UniqueFile& written,
                                         bool& inSavingFolder) const {
    const std::wstring noteName = WidenId(id) + std::wstring(kNoteExtension);
    inSavingFolder = false;
    if (!savingFolderReady_) savingFolderReady_ = MakeHiddenFolder(savingFolder_);
    if (savingFolderReady_) {
        std::wstring path = savingFolder_ + L"\\" + noteName + std::wstring(kPartialExtension);
        written = WriteFlushedFile(path, bytes);
        if (written) {
            inSavingFolder = true;
            return path;
        }
        // Removed or made unwritable meanwhile: this save writes beside the note, the next one tries anew.
        savingFolderReady_ = false;
    }
    std::wstring path = notesFolder_ + L"\\" + noteName + std::wstring(kBesidePartialExtension);
    written = WriteFlushedFile(path, bytes);
    return written ? path : std::wstring();
}

bool NoteStore::MoveToTrash(std::string_view id) const {
    if (!IsSafeNoteId(id)) return false;
    const bool moved = MoveNoteToTrash(id);
    if (observer_) observer_->NoteFilesChanged(id, nullptr, nullptr);
    return moved;
}

bool NoteStore::MoveNoteToTrash(std::string_view id) const {
    // A save of this note that could not finish left its newer text in a pending file: complete it first,
    // so the trash gets the latest text and the next start does not put that text back among the notes.
    // The saving folder holds next to nothing, so looking there costs no scan worth saving.
    const std::wstring target = NotePath(notesFolder_, id);
    const std::wstring pending = PendingPath(id);
    if (IsFile(pending)) FinishPendingSave(pending, target);
    if (!MoveNote(notesFolder_, trashFolder_, id)) return false;
    // An earlier build's leftover would otherwise become the note again at the next start.
    RemovePendingSave(id);
    return true;
}

void NoteStore::DiscardPendingSave(std::string_view id) const {
    if (!IsSafeNoteId(id)) return;
    RemovePendingSave(id);
}

void NoteStore::RemovePendingSave(std::string_view id) const {
    // Under Wine, removing a file that is not there costs a scan of the whole folder: every save would pay
    // it.
    if (!pendingSavesKnown_ || pendingSaves_.count(std::string(id)) != 0) {
        ::DeleteFileW(PendingPath(id).c_str());
        pendingSaves_.erase(std::string(id));
    }
    RemoveOlderTemp(id);
}

void NoteStore::RemoveOlderTemp(std::string_view id) const {
    // Once a save of ours is in place, an earlier build's text beside the note is older than the note.
    if (pendingSavesKnown_ && olderTemps_.count(std::string(id)) == 0) return;
    ::DeleteFileW((NotePath(notesFolder_, id) + std::wstring(kOlderTempExtension)).c_str());
    olderTemps_.erase(std::string(id));
}

bool NoteStore::RestoreFromTrash(std::string_view id) const {
    const bool restored = MoveNote(trashFolder_, notesFolder_, id);
    if (observer_ && IsSafeNoteId(id)) observer_->NoteFilesChanged(id, nullptr, nullptr);
    return restored;
}

bool NoteStore::DeleteFromTrash(std::string_view id) const {
    if (!IsSafeNoteId(id)) return false;
    const bool deleted = ::DeleteFileW(NotePath(trashFolder_, id).c_str()) != 0;
    if (observer_) observer_->NoteFilesChanged(id, nullptr, nullptr);
    return deleted;
}

int NoteStore::EmptyTrash() const {
    int deleted = 0;
    ForEachFile(trashFolder_, L"*.note", [&](std::wstring_view name) {
        if (::DeleteFileW((trashFolder_ + L"\\" + std::wstring(name)).c_str())) ++deleted;
    });
    if (observer_) observer_->TrashEmptied();
    return deleted;
}

std::string NoteStore::NewNoteId() {
    // Starts at 0 with the process; the first id ends in 001, the 1000th in 000.
    static std::atomic<unsigned> counter{0};
    const unsigned sequence = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return FormatNoteId(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, sequence);
}

std::string NoteStore::NewUnusedNoteId(const std::function<bool(std::string_view id)>& noteFileExists) const {
    std::string id = NewNoteId();
    // The counter gives a thousand different ids within one second before it repeats one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring active = NotePath(notesFolder_, id);
        const bool taken =
            noteFileExists ? noteFileExists(id) || pendingSaves_.count(id) != 0 || olderTemps_.count(id) != 0
                           : PathExists(active) || PathExists(PendingPath(id)) ||
                                 PathExists(active + std::wstring(kOlderTempExtension)) ||
                                 PathExists(NotePath(trashFolder_, id));
        if (!taken) break;
        id = NewNoteId();
    }
    return id;
}

}  // namespace dj
