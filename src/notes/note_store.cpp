#include "notes/note_store.h"

#include <windows.h>

#include <atomic>

#include "notes/note_file_io.h"
#include "notes/note_format.h"
#include "notes/note_id.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

constexpr std::wstring_view kNoteExtension = L".note";
// A save writes and flushes "ID.note.part" first; only a complete file is renamed, onto the note or, while
// another program holds the note, to "ID.note.tmp". So a ".tmp" file is always complete and recovery may put
// it in place, while a ".part" file may have been cut short by a crash or a power cut and is removed.
constexpr std::wstring_view kTempExtension = L".tmp";
constexpr std::wstring_view kPartialExtension = L".part";
// The ".part" files live in a hidden folder of their own inside the notes folder: under Wine, creating a
// name a folder lacks scans the whole folder, which made every save of a store of thousands of notes cost
// milliseconds more. Renaming from it stays atomic, as both folders are on one volume.
constexpr std::wstring_view kSavingFolderName = L".saving";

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

// Moves a temporary file left by an interrupted save onto its note file unless that file is newer.
bool FinishPendingSave(const std::wstring& temp, const std::wstring& target) {
    WIN32_FILE_ATTRIBUTE_DATA tempData{}, targetData{};
    if (!::GetFileAttributesExW(temp.c_str(), GetFileExInfoStandard, &tempData)) return false;
    if (::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &targetData) &&
        ::CompareFileTime(&targetData.ftLastWriteTime, &tempData.ftLastWriteTime) > 0) {
        return false;
    }
    return ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
}

// Puts the pending save file name of folder in place of targetName when it holds a note and is not older.
bool FinishSavedTemp(const std::wstring& folder, std::wstring_view name, std::wstring_view targetName,
                     std::string& bytes) {
    const std::wstring temp = folder + L"\\" + std::wstring(name);
    if (!ReadNoteFile(temp, bytes)) return false;
    NoteRecord record;
    ParseNote(bytes, record);
    // Only the content decides: a file with no id inside is not a note's save and stays alone.
    if (record.id.empty()) return false;
    return FinishPendingSave(temp, folder + L"\\" + std::wstring(targetName));
}

// Writes that never completed: nobody acknowledged them, nothing may replace a note with them.
void RemoveUnfinishedWrites(const std::wstring& folder) {
    ForEachFile(folder, L"*.note.part", [&](std::wstring_view name) {
        ::DeleteFileW((folder + L"\\" + std::wstring(name)).c_str());
    });
}

// leftOver, when given, receives the id of every pending save file that stays where it is.
int RecoverFolder(const std::wstring& folder, std::set<std::string>* leftOver) {
    int recovered = 0;
    std::string bytes;
    // Stores of earlier versions wrote them beside the notes.
    RemoveUnfinishedWrites(folder);
    ForEachFile(folder, L"*.tmp", [&](std::wstring_view name) {
        if (name.size() <= kTempExtension.size()) return;
        const std::wstring_view targetName = name.substr(0, name.size() - kTempExtension.size());
        if (FinishSavedTemp(folder, name, targetName, bytes)) {
            ++recovered;
        } else if (leftOver) {
            const std::string id = NoteIdFromFileName(targetName);
            if (!id.empty()) leftOver->insert(id);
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
    // The id inside the file wins over the file name, unless it could not name a file of ours: then the
    // note is known by its file name, the one path every operation on it can reach.
    if (!IsSafeNoteId(record.id)) record.id = NoteIdFromFileName(fileName);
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
    savingFolder_ = notesFolder_ + L"\\" + std::wstring(kSavingFolderName);
}

bool NoteStore::PrepareFolders() const {
    // "\notes" alone is 6 units: a base of at most one character is no usable folder.
    if (notesFolder_.size() <= 7) return false;
    return CreateFolder(notesFolder_) && CreateFolder(trashFolder_);
}

int NoteStore::RecoverTempFiles() const {
    RemoveUnfinishedWrites(savingFolder_);
    const int recovered = RecoverFolder(trashFolder_, nullptr) + RecoverFolder(notesFolder_, &pendingSaves_);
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
    const bool saved = WriteNote(record);
    if (observer_) observer_->NoteFilesChanged(record.id, saved ? &record : nullptr);
    return saved;
}

bool NoteStore::WriteNote(const NoteRecord& record) const {
    const std::wstring target = NotePath(notesFolder_, record.id);
    const std::wstring temp = target + std::wstring(kTempExtension);
    const std::string bytes = SerializeNote(record);
    // A file the store could not read back would vanish from every listing.
    if (bytes.size() > kMaxNoteFileBytes) return false;
    UniqueFile written;
    const std::wstring partial = WritePartialFile(record.id, bytes, written);
    if (partial.empty()) return false;
    // Complete and on the disk: straight into place when nobody holds the note file, one rename instead of
    // two on every save.
    switch (TryReplaceFile(written, partial, target)) {
        case RenameOutcome::Done:
            // A save that had to wait, or a crash, may have left an older text in a temporary file.
            RemovePendingSave(record.id);
            return true;
        case RenameOutcome::Failed:
            ::DeleteFileW(partial.c_str());
            return false;
        case RenameOutcome::Busy:
            break;
    }
    // Held: the text waits under the name recovery trusts until the holder lets go.
    if (!::MoveFileExW(partial.c_str(), temp.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(partial.c_str());
        return false;
    }
    pendingSaves_.insert(record.id);
    RenameOutcome outcome = RenameOutcome::Busy;
    for (int attempt = 1; outcome == RenameOutcome::Busy; ++attempt) {
        // Still held: the flushed temporary file stays, and the recovery at the next start puts it in place.
        if (attempt >= kRenameAttempts) return false;
        (retryPause_ ? retryPause_ : DefaultPause)(retryContext_, attempt, kRenamePausesMs[attempt - 1]);
        outcome = TryReplaceFile(temp, target);
    }
    if (outcome == RenameOutcome::Failed) ::DeleteFileW(temp.c_str());
    pendingSaves_.erase(record.id);
    return outcome == RenameOutcome::Done;
}

std::wstring NoteStore::WritePartialFile(std::string_view id, const std::string& bytes,
                                         UniqueFile& written) const {
    const std::wstring name = WidenId(id) + std::wstring(kNoteExtension) + std::wstring(kPartialExtension);
    if (!savingFolderReady_) savingFolderReady_ = MakeHiddenFolder(savingFolder_);
    if (savingFolderReady_) {
        std::wstring path = savingFolder_ + L"\\" + name;
        written = WriteFlushedFile(path, bytes);
        if (written) return path;
        // Removed or made unwritable meanwhile: this save writes beside the note, the next one tries anew.
        savingFolderReady_ = false;
    }
    std::wstring path = notesFolder_ + L"\\" + name;
    written = WriteFlushedFile(path, bytes);
    return written ? path : std::wstring();
}

bool NoteStore::MoveToTrash(std::string_view id) const {
    if (!IsSafeNoteId(id)) return false;
    const bool moved = MoveNoteToTrash(id);
    if (observer_) observer_->NoteFilesChanged(id, nullptr);
    return moved;
}

bool NoteStore::MoveNoteToTrash(std::string_view id) const {
    // A save of this note that could not finish left its newer text in a temporary file: complete it first,
    // so the trash gets the latest text and the next start does not bring the note back from that file.
    const std::wstring target = NotePath(notesFolder_, id);
    const std::wstring temp = target + std::wstring(kTempExtension);
    if (IsFile(temp)) FinishPendingSave(temp, target);
    if (!MoveNote(notesFolder_, trashFolder_, id)) return false;
    ::DeleteFileW(temp.c_str());
    pendingSaves_.erase(std::string(id));
    return true;
}

void NoteStore::DiscardPendingSave(std::string_view id) const {
    if (!IsSafeNoteId(id)) return;
    RemovePendingSave(id);
}

void NoteStore::RemovePendingSave(std::string_view id) const {
    // Under Wine, removing a file that is not there costs a scan of the whole folder: every save would pay
    // it.
    if (pendingSavesKnown_ && pendingSaves_.count(std::string(id)) == 0) return;
    ::DeleteFileW((NotePath(notesFolder_, id) + std::wstring(kTempExtension)).c_str());
    pendingSaves_.erase(std::string(id));
}

bool NoteStore::RestoreFromTrash(std::string_view id) const {
    const bool restored = MoveNote(trashFolder_, notesFolder_, id);
    if (observer_ && IsSafeNoteId(id)) observer_->NoteFilesChanged(id, nullptr);
    return restored;
}

bool NoteStore::DeleteFromTrash(std::string_view id) const {
    if (!IsSafeNoteId(id)) return false;
    const bool deleted = ::DeleteFileW(NotePath(trashFolder_, id).c_str()) != 0;
    if (observer_) observer_->NoteFilesChanged(id, nullptr);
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
        const bool taken = noteFileExists
                               ? noteFileExists(id) || pendingSaves_.count(id) != 0
                               : PathExists(active) || PathExists(active + std::wstring(kTempExtension)) ||
                                     PathExists(NotePath(trashFolder_, id));
        if (!taken) break;
        id = NewNoteId();
    }
    return id;
}

}  // namespace dj
