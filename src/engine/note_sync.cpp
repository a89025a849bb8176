#include "engine/note_sync.h"

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/api_request_traffic.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/folder_watch.h"
#include "engine/outside_changes.h"
#include "engine/window_turns.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {

constexpr std::wstring_view kNoteExtension = L".note";
constexpr std::wstring_view kTrashPrefix = L"trash\\";
// How long a command waits for the watch to confirm it has every change; past it the folders are listed.
constexpr DWORD kCollectWaitMs = 2000;

// The running sync's watch, for the server's threads to ask for rounds; shared, so that a thread holding it
// never finds it gone. It lives apart from the sync, which only the engine thread may reach.
class PublishedWatch {
  public:
    void Publish(std::shared_ptr<FolderWatch> watch) {
        std::lock_guard<std::mutex> hold(lock_);
        watch_ = std::move(watch);
    }
    std::shared_ptr<FolderWatch> Get() {
        std::lock_guard<std::mutex> hold(lock_);
        return watch_;
    }

  private:
    std::mutex lock_;
    std::shared_ptr<FolderWatch> watch_;
};

PublishedWatch& ThePublishedWatch() {
    static PublishedWatch* const published = new PublishedWatch;  // never freed: a server thread may ask late
    return *published;
}

// Set by tests before the sync starts, so it outlives any one sync.
DWORD g_watchBufferBytes = 65536;

bool EndsWithNoteExtension(std::wstring_view name) {
    if (name.size() <= kNoteExtension.size()) return false;
    return AsciiEqualsIgnoreCase(name.substr(name.size() - kNoteExtension.size()), kNoteExtension);
}

using NoteFileNames = std::set<std::pair<NoteFolder, std::wstring>>;

// The note files of either folder that the watch's changes name, each once. False when one of them is the
// trash folder itself: then nothing short of a listing tells what it holds.
bool NoteFilesOfChanges(const std::vector<FolderChange>& events, NoteFileNames& files) {
    for (const FolderChange& event : events) {
        std::wstring_view path = event.path;
        NoteFolder folder = NoteFolder::Notes;
        if (path.size() > kTrashPrefix.size() &&
            ::CompareStringOrdinal(path.data(), static_cast<int>(kTrashPrefix.size()), kTrashPrefix.data(),
                                   static_cast<int>(kTrashPrefix.size()), TRUE) == CSTR_EQUAL) {
            folder = NoteFolder::Trash;
            path.remove_prefix(kTrashPrefix.size());
        } else if (::CompareStringOrdinal(path.data(), static_cast<int>(path.size()), L"trash", 5, TRUE) ==
                   CSTR_EQUAL) {
            return false;
        }
        if (path.find(L'\\') != std::wstring_view::npos || !EndsWithNoteExtension(path)) continue;
        files.emplace(folder, std::wstring(path));
    }
    return true;
}

// How long a read waits for the engine to publish the changes it has just taken from the watch: it does so
// right after applying them.
constexpr DWORD kSnapshotWaitMs = 100;

std::wstring FileNameOf(std::string_view id) {
    return std::wstring(id.begin(), id.end()) + std::wstring(kNoteExtension);
}

class NoteSync final : public NoteStoreObserver {
  public:
    NoteSync(NoteStore& store, HWND engineWindow)
        : store_(store),
          index_(store.NotesFolder(), store.TrashFolder()),
          engineWindow_(engineWindow),
          watch_(std::make_shared<FolderWatch>()),
          turns_(store, index_, engineWindow),
          outside_(store, index_, turns_) {}

    void Start() {
        StartWatch();
        index_.Rebuild(nullptr);
        store_.SetObserver(this);
        Publish();
        ThePublishedWatch().Publish(watch_);
    }
    void Stop() {
        ThePublishedWatch().Publish(nullptr);
        PublishNoteSnapshot(nullptr, 0);
        turns_.Stop();
        store_.SetObserver(nullptr);
        watch_->Stop();
    }

    const NoteIndex& Index() const { return index_; }
    WindowTurns& Turns() { return turns_; }

    int Relistings() const { return relistings_; }

    void SetRunningRequest(unsigned long long syncTicket) { runningRequestSyncTicket_ = syncTicket; }

    // Every change completed before the watch's round of the running request's ticket was asked (0: before
    // the call) is in the index afterwards. Requests asked while one round was on its way share the next.
    void Sync() { BringUp(true, runningRequestSyncTicket_); }

    // True, with the file vouched for, when the index's file of the active note id has the stamp the file
    // has on disk now.
    bool Vouch(std::string_view id) {
        vouchedName_.clear();
        if (!index_.OrderKnown()) return false;
        const std::wstring name = index_.FileOf(NoteFolder::Notes, id);
        NoteFileStamp known, now;
        if (name.empty() || !index_.KnownStamp(NoteFolder::Notes, name, known) ||
            !ReadNoteFileStamp(store_.NotesFolder() + L"\\" + name, now) || !(known == now))
            return false;
        vouchedName_ = name;
        vouchedStamp_ = now;
        return true;
    }
    void ForgetVouched() { vouchedName_.clear(); }

    // The watch's notice answers no command: what the watch has collected is enough, without a round
    // through its thread (four calls to the Wine server after every save of ours).
    void TakeNotice() { BringUp(false, 0); }

    void BeforeNoteSave(const NoteRecord& record) override {
        // A version on disk that the index has not seen yet (an outside change whose notice is still on its
        // way) would be overwritten unseen: keep it as a conflict copy first.
        const std::wstring name = FileNameOf(record.id);
        NoteFileStamp known, now;
        // Looked at for the command now saving it, and known as it was then: a second look (0.16 ms under
        // Wine) would tell no more.
        const bool vouched = !vouchedName_.empty() && vouchedName_ == name &&
                             index_.KnownStamp(NoteFolder::Notes, name, known) && known == vouchedStamp_;
        vouchedName_.clear();
        if (vouched) return;
        if (!ReadNoteFileStamp(store_.NotesFolder() + L"\\" + name, now)) return;
        if (index_.KnownStamp(NoteFolder::Notes, name, known) && known == now) return;
        if (outside_.SavingCopy()) return;
        NoteFileChange change;
        if (!index_.Refresh(NoteFolder::Notes, name, &change) || !change.listedAfter) return;
        if (change.listedBefore && SameText(change.after, change.before)) return;
        if (SameText(change.after, record)) return;
        outside_.SaveConflictCopy(change.after);
        PushEngineEvent(kEngineChangedEvent);
    }

    void NoteFilesChanged(std::string_view id, const NoteRecord* saved,
                          const BY_HANDLE_FILE_INFORMATION* savedFile) override {
        index_.TakeStoreChange(FileNameOf(id), saved, savedFile);
        Publish();
    }

    void TrashEmptied() override {
        index_.TakeTrashEmptied();
        Publish();
    }

  private:
    // Applies what the watch has, after a round through it when round is set; lists the folders again when
    // the watch cannot vouch for it.
    void BringUp(bool round, unsigned long long ticket) {
        if (syncing_) return;  // a window's save inside a reconciliation: the index is being brought up
        syncing_ = true;
        std::vector<FolderChange> events;
        std::vector<NoteFileChange> changes;
        // Both refuse for a watch that has ended, which is then started again below.
        const bool collected =
            round ? watch_->Collect(events, kCollectWaitMs, ticket) : watch_->TakeCollected(events);
        if (collected) {
            Apply(events, changes);
            index_.RefreshUnsettled(changes);
        } else {
            // Nothing vouches for the index: the watch overflowed, was lost or did not answer. A new watch
            // first, so that nothing after the listing is missed.
            if (!watch_->Watching()) StartWatch();
            index_.Rebuild(&changes);
            ++relistings_;
        }
        // Before the windows follow: reads answered meanwhile on other threads wait for these changes.
        if (!collected || !events.empty() || !changes.empty()) Publish();
        outside_.Reconcile(changes);
        syncing_ = false;
    }

    // What reads on other threads answer from, after every change of the index.
    void Publish() { PublishNoteSnapshot(&index_, watch_->Taken()); }

    void StartWatch() {
        // The notes folder with its subfolders: the trash is one of them.
        watch_->Start(store_.NotesFolder(), engineWindow_, WM_ENGINE_NOTES_CHANGED, g_watchBufferBytes);
    }

    static bool SameText(const NoteRecord& a, const NoteRecord& b) { return a.body == b.body; }

    // Turns the watch's names into looks at single files; a change to the trash folder itself lists again.
    void Apply(const std::vector<FolderChange>& events, std::vector<NoteFileChange>& changes) {
        NoteFileNames files;
        if (!NoteFilesOfChanges(events, files)) {
            index_.Rebuild(&changes);
            ++relistings_;
            return;
        }
        for (const auto& [folder, name] : files) {
            NoteFileChange change;
            if (index_.Refresh(folder, name, &change)) changes.push_back(std::move(change));
        }
    }

    NoteStore& store_;
    NoteIndex index_;
    HWND engineWindow_;
    std::shared_ptr<FolderWatch> watch_;
    WindowTurns turns_;
    OutsideChanges outside_;
    // The watch's ticket for the round that the API request now running asked as it arrived (0: no
    // request, or no watch then).
    unsigned long long runningRequestSyncTicket_ = 0;
    bool syncing_ = false;
    int relistings_ = 0;
    // The file a NoteFileVouch looked at, empty when none, and its stamp then.
    std::wstring vouchedName_;
    NoteFileStamp vouchedStamp_;
};

std::unique_ptr<NoteSync>& TheNoteSync() {
    static std::unique_ptr<NoteSync>* const sync =
        new std::unique_ptr<NoteSync>;  // never freed, like the state
    return *sync;
}

}  // namespace

void StartNoteSync(NoteStore& store, HWND engineWindow) {
    StopNoteSync();
    auto sync = std::make_unique<NoteSync>(store, engineWindow);
    sync->Start();
    TheNoteSync() = std::move(sync);
}

void StopNoteSync() {
    if (TheNoteSync()) TheNoteSync()->Stop();
    TheNoteSync().reset();
}

void SyncNotesNow() {
    if (TheNoteSync()) TheNoteSync()->Sync();
}

NoteFileVouch::NoteFileVouch(std::string_view id) : holds_(TheNoteSync() && TheNoteSync()->Vouch(id)) {}

NoteFileVouch::~NoteFileVouch() {
    if (TheNoteSync()) TheNoteSync()->ForgetVouched();
}

bool AnswersFromItsNoteFile(std::string_view cmd) {
    return AsciiEqualsIgnoreCase(cmd, "update");
}

unsigned long long AskNoteSyncRound() {
    const std::shared_ptr<FolderWatch> watch = ThePublishedWatch().Get();
    return watch ? watch->AskSync() : 0;
}

std::shared_ptr<const NoteSnapshot> CurrentNoteSnapshot(unsigned long long syncTicket) {
    if (syncTicket == 0) return nullptr;
    const std::shared_ptr<FolderWatch> watch = ThePublishedWatch().Get();
    if (!watch || !watch->WaitForRound(syncTicket, kCollectWaitMs)) return nullptr;
    std::vector<FolderChange> pending;
    unsigned long long taken = 0;
    if (!watch->PeekCollected(pending, taken)) return nullptr;
    std::shared_ptr<const NoteSnapshot> snapshot = LatestNoteSnapshot();
    // The engine has taken changes and not yet published what they did.
    if (snapshot && snapshot->watchTaken < taken) snapshot = WaitForNoteSnapshot(taken, kSnapshotWaitMs);
    if (!snapshot || snapshot->unsettled || snapshot->watchTaken < taken) return nullptr;
    NoteFileNames files;
    if (!NoteFilesOfChanges(pending, files)) return nullptr;
    for (const auto& [folder, name] : files) {
        const SharedNoteEntry* known = snapshot->ByName(folder, name);
        const std::wstring& base =
            folder == NoteFolder::Notes ? snapshot->notesFolder : snapshot->trashFolder;
        NoteFileStamp now;
        const bool exists = ReadNoteFileStamp(base + L"\\" + name, now);
        // As the engine's sync would see it: a file that is as the snapshot knows it changed nothing.
        if (exists ? !(known && known->stamp == now) : known != nullptr) return nullptr;
    }
    return snapshot;
}

void SetRunningRequest(unsigned long long syncTicket) {
    if (TheNoteSync()) TheNoteSync()->SetRunningRequest(syncTicket);
}

void OnNotesChangedNotice() {
    if (!TheNoteSync()) return;
    // A request waiting in the queue syncs before it runs and takes these changes with its own.
    if (EngineApiRequestsWaiting() == 0) TheNoteSync()->TakeNotice();
    TheNoteSync()->Turns().OpenWaitingWindows();
}

void OpenNoteWindowSoon(const std::string& id) {
    if (TheNoteSync()) TheNoteSync()->Turns().OpenWindowSoon(id, true);
}

void OpenStartedNoteWindowsSoon(const std::vector<NoteRecord>& notes) {
    if (TheNoteSync()) TheNoteSync()->Turns().OpenWindowsSoon(notes);
}

void OfferWaitingWindowsATurn() {
    if (TheNoteSync()) TheNoteSync()->Turns().OfferATurn();
}

size_t NoteWindowsWaitingToOpen() {
    return TheNoteSync() ? TheNoteSync()->Turns().WindowsWaiting() : 0;
}

void ForEachNoteWaitingToOpen(const std::function<void(const NoteRecord&)>& visit) {
    if (TheNoteSync()) TheNoteSync()->Turns().ForEachWaiting(visit);
}

const NoteIndex* CommandNoteIndex() {
    const auto& sync = TheNoteSync();
    if (!sync || !sync->Index().OrderKnown()) return nullptr;
    return &sync->Index();
}

void SetNoteWatchBufferForTests(DWORD bytes) {
    g_watchBufferBytes = bytes;
}

void RefuseNextNoteWatchReadForTests() {
    FolderWatch::RefuseNextReadForTests();
}

int NoteSyncRelistingsForTests() {
    return TheNoteSync() ? TheNoteSync()->Relistings() : 0;
}

}  // namespace dj
