#include "notes/note_index.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "notes/note_file_io.h"
#include "notes/note_format.h"
#include "notes/note_id.h"
#include "notes/note_store.h"
#include "platform/ascii_case.h"
#include "platform/open_file_information.h"
#include "platform/unique_handle.h"

namespace dj {

namespace {

constexpr std::wstring_view kNoteExtension = L".note";

NoteFileStamp StampOf(DWORD sizeHigh, DWORD sizeLow, const FILETIME& written, const FILETIME& created) {
    NoteFileStamp stamp;
    stamp.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    stamp.written = written;
    stamp.created = created;
    return stamp;
}

NoteFileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
    NoteFileStamp stamp =
        StampOf(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime, info.ftCreationTime);
    stamp.fileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

size_t TextBytes(const std::string& text) {
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

}  // namespace

bool NoteFileStamp::operator==(const NoteFileStamp& other) const {
    return fileId != 0 && fileId == other.fileId && size == other.size &&
           ::CompareFileTime(&written, &other.written) == 0 &&
           ::CompareFileTime(&created, &other.created) == 0;
}

bool FileNameOrder::operator()(const std::wstring& a, const std::wstring& b) const {
    const int folded = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE);
    if (folded != CSTR_EQUAL) return folded == CSTR_LESS_THAN;
    return a < b;
}

bool ReadNoteFileStamp(const std::wstring& path, NoteFileStamp& stamp) {
    // Opened for its attributes only, which no other opener's sharing refuses, and sharing everything, so
    // that nobody's write, rename or delete fails for it meanwhile.
    UniqueFile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION data{};
    if (!ReadOpenFileInformation(file.Get(), data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    stamp = StampOf(data);
    return true;
}

NoteIndex::NoteIndex(std::wstring notesFolder, std::wstring trashFolder)
    : notesFolder_(std::move(notesFolder)), trashFolder_(std::move(trashFolder)) {}

bool NoteIndex::ReadEntry(const std::wstring& path, const std::wstring& fileName, Entry& entry) {
    std::string bytes;
    entry.record = NoteRecord{};
    entry.listed = false;
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!ReadNoteFile(path, bytes, &opened)) return false;
    // The stamp of the file that was read, whatever has taken its name since.
    entry.stamp = StampOf(opened);
    ParseNote(bytes, entry.record);
    entry.listed = SettleListedId(entry.record, fileName);
    if (!entry.listed) entry.record = NoteRecord{};
    return true;
}

void NoteIndex::Put(FolderEntries& folder, const std::wstring& fileName, Entry entry, bool settle) {
    Drop(folder, fileName, false);
    entry.shared.reset();
    if (!entry.settledId.empty()) entry.record.id = std::move(entry.settledId);
    entry.settledId.clear();
    entry.shown = entry.listed;
    bool shared = false;
    if (entry.listed) {
        std::vector<std::wstring>& names = folder.byId[AsciiLowered(entry.record.id)];
        shared = !names.empty();
        names.push_back(fileName);
        ++folder.listedCount;
    }
    folder.entries.insert_or_assign(fileName, std::move(entry));
    if (settle && (shared || folder.reassigned)) ResolveSharedIds(folder);
}

void NoteIndex::Drop(FolderEntries& folder, const std::wstring& fileName, bool settle) {
    const auto found = folder.entries.find(fileName);
    if (found == folder.entries.end()) return;
    if (found->second.shown) {
        const auto ids = folder.byId.find(AsciiLowered(found->second.record.id));
        if (ids != folder.byId.end()) {
            std::erase(ids->second, fileName);
            if (ids->second.empty()) folder.byId.erase(ids);
        }
        --folder.listedCount;
    }
    if (!found->second.settledId.empty()) --folder.reassigned;
    folder.entries.erase(found);
    if (settle && folder.reassigned) ResolveSharedIds(folder);
}

void NoteIndex::ResolveSharedIds(FolderEntries& folder) {
    std::vector<Entry*> listed;
    std::vector<std::string> nameIds;
    // What each listed entry showed before, so that only those that change lose their shared copy.
    std::vector<std::pair<std::string, bool>> shownBefore;
    for (auto& [name, entry] : folder.entries) {
        if (!entry.listed) continue;
        shownBefore.emplace_back(entry.record.id, entry.shown);
        if (!entry.settledId.empty()) entry.record.id = std::move(entry.settledId);
        entry.settledId.clear();
        listed.push_back(&entry);
        nameIds.push_back(NoteIdFromFileName(name));
    }
    std::vector<ListedIdClaim> claims;
    claims.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) claims.push_back({listed[i]->record.id, nameIds[i]});
    std::vector<std::string> ids = dj::ResolveSharedIds(claims);

    folder.byId.clear();
    folder.listedCount = 0;
    folder.reassigned = 0;
    size_t i = 0;
    for (auto& [name, entry] : folder.entries) {
        if (!entry.listed) continue;
        std::string& id = ids[i++];
        entry.shown = !id.empty();
        if (id != entry.record.id) {
            entry.settledId = entry.record.id;
            if (entry.shown) entry.record.id = std::move(id);
            ++folder.reassigned;
        }
        const auto& [idBefore, wasShown] = shownBefore[i - 1];
        if (entry.shown != wasShown || entry.record.id != idBefore) entry.shared.reset();
        if (!entry.shown) continue;
        folder.byId[AsciiLowered(entry.record.id)].push_back(name);
        ++folder.listedCount;
    }
}

namespace {
// A read that failed although the file's size is within the limit: worth another look later.
bool MayReadLater(const NoteFileStamp& stamp) {
    return stamp.size <= kMaxNoteFileBytes;
}
}  // namespace

bool NoteIndex::ListFolder(NoteFolder which, FolderEntries& into,
                           std::vector<std::pair<NoteFolder, std::wstring>>& unread) {
    const std::wstring& folder = FolderPath(which);
    WIN32_FIND_DATAW data;
    const std::wstring query = folder + L"\\*" + std::wstring(kNoteExtension);
    UniqueFindHandle find(::FindFirstFileExW(query.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        const DWORD error = ::GetLastError();
        // A missing folder or no match lists as empty, as the store's listing does.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
    }
    std::wstring previous;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring name(data.cFileName);
        if (name.size() <= kNoteExtension.size()) continue;
        if (!previous.empty() && !FileNameOrder()(previous, name)) orderKnown_ = false;
        previous = name;
        Entry entry;
        // The listing's stamp, for a file that cannot be read now; a read replaces it with its own.
        entry.stamp =
            StampOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime, data.ftCreationTime);
        if (!ReadEntry(folder + L"\\" + name, name, entry) && MayReadLater(entry.stamp)) {
            // Held by another program for now: what we knew of it stands until it can be read.
            const auto known = Of(which).entries.find(name);
            if (known != Of(which).entries.end()) entry = known->second;
            entry.stamp = {};
            unread.emplace_back(which, name);
        }
        Put(into, name, std::move(entry), false);
    } while (::FindNextFileW(find.Get(), &data));
    const bool whole = ::GetLastError() == ERROR_NO_MORE_FILES;
    ResolveSharedIds(into);
    return whole;
}

void NoteIndex::Diff(NoteFolder folder, const FolderEntries& before, const FolderEntries& after,
                     std::vector<NoteFileChange>& changes) {
    const auto report = [&](const std::wstring& name, const Entry* old, const Entry* now) {
        const bool wasListed = old && old->shown, isListed = now && now->shown;
        if (!wasListed && !isListed) return;
        if (wasListed && isListed && old->record == now->record) return;
        NoteFileChange change;
        change.folder = folder;
        change.fileName = name;
        change.listedBefore = wasListed;
        change.listedAfter = isListed;
        if (wasListed) change.before = old->record;
        if (isListed) change.after = now->record;
        changes.push_back(std::move(change));
    };
    auto a = before.entries.begin(), b = after.entries.begin();
    const FileNameOrder less;
    while (a != before.entries.end() || b != after.entries.end()) {
        if (b == after.entries.end() || (a != before.entries.end() && less(a->first, b->first))) {
            report(a->first, &a->second, nullptr);
            ++a;
        } else if (a == before.entries.end() || less(b->first, a->first)) {
            report(b->first, nullptr, &b->second);
            ++b;
        } else {
            report(a->first, &a->second, &b->second);
            ++a;
            ++b;
        }
    }
}

bool NoteIndex::Rebuild(std::vector<NoteFileChange>* changes) {
    FolderEntries notes, trash;
    orderKnown_ = true;
    unsettled_.clear();
    const bool whole =
        ListFolder(NoteFolder::Notes, notes, unsettled_) & ListFolder(NoteFolder::Trash, trash, unsettled_);
    if (changes) {
        Diff(NoteFolder::Notes, notes_, notes, *changes);
        Diff(NoteFolder::Trash, trash_, trash, *changes);
    }
    notes_ = std::move(notes);
    trash_ = std::move(trash);
    return whole;
}

bool NoteIndex::Refresh(NoteFolder which, const std::wstring& fileName, NoteFileChange* change) {
    FolderEntries& folder = Of(which);
    const auto found = folder.entries.find(fileName);
    const Entry* old = found == folder.entries.end() ? nullptr : &found->second;
    const std::wstring path = FolderPath(which) + L"\\" + fileName;
    NoteFileStamp stamp;
    const bool exists = ReadNoteFileStamp(path, stamp);
    if (exists && old && old->stamp == stamp) return false;

    NoteFileChange seen;
    seen.folder = which;
    seen.fileName = fileName;
    seen.listedBefore = old && old->shown;
    if (seen.listedBefore) seen.before = old->record;
    if (exists) {
        Entry entry;
        entry.stamp = stamp;
        // A file we could not open (another program holds it without sharing) keeps no stamp, so that the
        // next look reads it again, and it is looked at again before every answer until it reads.
        if (!ReadEntry(path, fileName, entry) && MayReadLater(entry.stamp)) {
            // What we knew of it stands until it can be read.
            if (old) entry = *old;
            entry.stamp = {};
            const std::pair<NoteFolder, std::wstring> key(which, fileName);
            if (std::find(unsettled_.begin(), unsettled_.end(), key) == unsettled_.end())
                unsettled_.push_back(key);
        }
        Put(folder, fileName, std::move(entry));
        const Entry& now = folder.entries.at(fileName);
        seen.listedAfter = now.shown;
        if (now.shown) seen.after = now.record;
    } else {
        Drop(folder, fileName);
    }
    const bool changed =
        seen.listedBefore != seen.listedAfter || (seen.listedAfter && !(seen.before == seen.after));
    if (changed && change) *change = std::move(seen);
    return changed;
}

void NoteIndex::RefreshUnsettled(std::vector<NoteFileChange>& changes) {
    if (unsettled_.empty()) return;
    std::vector<std::pair<NoteFolder, std::wstring>> again;
    again.swap(unsettled_);
    for (const auto& [folder, name] : again) {
        NoteFileChange change;
        if (Refresh(folder, name, &change)) changes.push_back(std::move(change));
    }
}

void NoteIndex::TakeSaved(const std::wstring& fileName, const NoteRecord& saved,
                          const BY_HANDLE_FILE_INFORMATION* savedFile) {
    Entry entry;
    // The saved file's own stamp, when the save could take it: read by name, it would be that of whatever
    // another program has put there since the save, and that program's text would pass for ours.
    if (savedFile) {
        entry.stamp = StampOf(*savedFile);
    } else if (!ReadNoteFileStamp(notesFolder_ + L"\\" + fileName, entry.stamp)) {
        Refresh(NoteFolder::Notes, fileName, nullptr);
        return;
    }
    // Exactly what a listing would read back from the file just written.
    ParseNote(SerializeNote(saved), entry.record);
    entry.listed = SettleListedId(entry.record, fileName);
    if (!entry.listed) entry.record = NoteRecord{};
    Put(notes_, fileName, std::move(entry));
}

void NoteIndex::TakeStoreChange(const std::wstring& fileName, const NoteRecord* saved,
                                const BY_HANDLE_FILE_INFORMATION* savedFile) {
    if (saved) {
        TakeSaved(fileName, *saved, savedFile);
        return;
    }
    NoteFileStamp stamp, known;
    const bool inNotes = ReadNoteFileStamp(notesFolder_ + L"\\" + fileName, stamp);
    const bool inTrash = ReadNoteFileStamp(trashFolder_ + L"\\" + fileName, stamp);
    if (!inNotes && inTrash && KnownStamp(NoteFolder::Notes, fileName, known)) {
        Move(NoteFolder::Notes, NoteFolder::Trash, fileName);
    } else if (inNotes && !inTrash && KnownStamp(NoteFolder::Trash, fileName, known)) {
        Move(NoteFolder::Trash, NoteFolder::Notes, fileName);
    } else {
        Refresh(NoteFolder::Notes, fileName, nullptr);
        Refresh(NoteFolder::Trash, fileName, nullptr);
    }
}

void NoteIndex::TakeTrashEmptied() {
    std::vector<std::wstring> names;
    Names(NoteFolder::Trash, names);
    for (const std::wstring& name : names) Refresh(NoteFolder::Trash, name, nullptr);
}

void NoteIndex::Move(NoteFolder from, NoteFolder to, const std::wstring& fileName) {
    FolderEntries& source = Of(from);
    const auto found = source.entries.find(fileName);
    NoteFileStamp sourceStamp, targetStamp;
    const bool sourceGone = !ReadNoteFileStamp(FolderPath(from) + L"\\" + fileName, sourceStamp);
    if (found != source.entries.end() && sourceGone &&
        ReadNoteFileStamp(FolderPath(to) + L"\\" + fileName, targetStamp) &&
        targetStamp == found->second.stamp && found->second.stamp.size != 0) {
        Entry moved = found->second;
        Drop(source, fileName);
        Put(Of(to), fileName, std::move(moved));
        return;
    }
    Refresh(from, fileName, nullptr);
    Refresh(to, fileName, nullptr);
}

bool NoteIndex::HoldsName(NoteFolder folder, const std::wstring& fileName) const {
    // Names that differ in letter case only sit side by side in the order; fileName falls among them.
    const auto& entries = Of(folder).entries;
    const auto sameName = [&fileName](const std::wstring& name) {
        return ::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), fileName.c_str(),
                                      static_cast<int>(fileName.size()), TRUE) == CSTR_EQUAL;
    };
    const auto at = entries.lower_bound(fileName);
    if (at != entries.end() && sameName(at->first)) return true;
    return at != entries.begin() && sameName(std::prev(at)->first);
}

bool NoteIndex::KnownStamp(NoteFolder folder, const std::wstring& fileName, NoteFileStamp& stamp) const {
    const auto found = Of(folder).entries.find(fileName);
    if (found == Of(folder).entries.end()) return false;
    stamp = found->second.stamp;
    return true;
}

void NoteIndex::Names(NoteFolder folder, std::vector<std::wstring>& names) const {
    names.clear();
    for (const auto& [name, entry] : Of(folder).entries) names.push_back(name);
}

std::vector<NoteRecord> NoteIndex::Listed(NoteFolder folder) const {
    std::vector<NoteRecord> records;
    records.reserve(ListedCount(folder));
    ForEachListed(folder, [&](const NoteRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

void NoteIndex::Share(NoteFolder folder, SharedNoteEntries& into) const {
    const auto& entries = Of(folder).entries;
    into.clear();
    into.reserve(entries.size());
    for (const auto& [name, entry] : entries) {
        if (!entry.shared) {
            auto shared = std::make_shared<SharedNoteEntry>();
            shared->fileName = name;
            shared->record = entry.record;
            shared->stamp = entry.stamp;
            shared->shown = entry.shown;
            entry.shared = std::move(shared);
        }
        into.push_back(entry.shared);
    }
}

std::wstring NoteIndex::FileOf(NoteFolder which, std::string_view id) const {
    const FolderEntries& folder = Of(which);
    const auto ids = folder.byId.find(AsciiLowered(id));
    if (ids == folder.byId.end() || ids->second.empty()) return {};
    return *std::min_element(ids->second.begin(), ids->second.end(), FileNameOrder());
}

const NoteRecord* NoteIndex::Find(NoteFolder which, std::string_view id) const {
    const std::wstring name = FileOf(which, id);
    if (name.empty()) return nullptr;
    return &Of(which).entries.at(name).record;
}

size_t NoteIndex::ApproximateBytes() const {
    size_t bytes = 0;
    for (const FolderEntries* folder : {&notes_, &trash_}) {
        for (const auto& [name, entry] : folder->entries) {
            // A tree node holds the pair and four words of links and colour.
            bytes += sizeof(name) + sizeof(entry) + 4 * sizeof(void*);
            bytes += name.capacity() > 7 ? (name.capacity() + 1) * sizeof(wchar_t) : 0;
            const NoteRecord& r = entry.record;
            bytes += TextBytes(r.id) + TextBytes(r.folder) + TextBytes(r.body) + TextBytes(r.fontFace) +
                     TextBytes(r.alarm) + TextBytes(r.created) + TextBytes(r.modified);
        }
        for (const auto& [id, names] : folder->byId) {
            bytes += sizeof(id) + sizeof(names) + 2 * sizeof(void*) + TextBytes(id);
            for (const std::wstring& name : names)
                bytes += sizeof(name) + (name.capacity() > 7 ? (name.capacity() + 1) * sizeof(wchar_t) : 0);
        }
        bytes += folder->byId.bucket_count() * sizeof(void*);
    }
    return bytes;
}

}  // namespace dj
