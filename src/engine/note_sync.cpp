#include "engine/note_sync.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/api_request_traffic.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/folder_watch.h"
#include "notes/local_time_stamp.h"
#include "notewindow/note_window.h"
#include "platform/ascii_case.h"
#include "platform/menu_tracking.h"

namespace dj {

namespace {

constexpr std::wstring_view kNoteExtension = L".note";
constexpr std::wstring_view kTrashPrefix = L"trash\\";
// How long a command waits for the watch to confirm it has every change; past it the folders are listed.
constexpr DWORD kCollectWaitMs = 2000;
// A conflict copy opens this far below and to the right of its original.
constexpr int kConflictCopyOffset = 28;
// Windows still to open (notes that arrived from outside, notes created while requests were waiting) opened
// per turn of the engine's message loop: a burst of hundreds must not hold a command queued behind it past
// its time-out (a window takes 10-20 ms).
constexpr size_t kWaitingWindowsPerTurn = 4;
// Windows stand back while API requests come: while one waits, or one came less than this long ago.
constexpr ULONGLONG kRequestsQuietMs = 40;
// Under a steady stream of requests one window opens this often all the same, so that windows keep coming.
constexpr ULONGLONG kForcedWindowEveryMs = 100;
constexpr UINT_PTR kQuietTimerId = 0x4E57;
// The next turn for the windows still to open, while the user's input waits.
constexpr UINT_PTR kTurnTimerId = 0x4E58;
// How often the windows still to open look again whether the user's menu has closed.
constexpr UINT kMenuOpenRetryMs = 100;

void CALLBACK OnRequestsQuietTimer(HWND window, UINT, UINT_PTR id, DWORD);
void CALLBACK OnWindowTurnTimer(HWND window, UINT, UINT_PTR id, DWORD);

// Engine thread: the watch's ticket for the round that the API request now running asked as it arrived (0:
// no request, or no watch then).
unsigned long long g_runningRequestSyncTicket = 0;

// The running sync's watch, for the server's threads to ask for rounds; shared, so that a thread holding it
// never finds it gone.
std::mutex g_publishedWatchLock;
std::shared_ptr<FolderWatch> g_publishedWatch;

void PublishWatch(std::shared_ptr<FolderWatch> watch) {
    std::lock_guard<std::mutex> hold(g_publishedWatchLock);
    g_publishedWatch = std::move(watch);
}

DWORD g_watchBufferBytes = 65536;

bool EndsWithNoteExtension(std::wstring_view name) {
    if (name.size() <= kNoteExtension.size()) return false;
    return AsciiEqualsIgnoreCase(name.substr(name.size() - kNoteExtension.size()), kNoteExtension);
}

std::wstring FileNameOf(std::string_view id) {
    return std::wstring(id.begin(), id.end()) + std::wstring(kNoteExtension);
}

class NoteSync final : public NoteStoreObserver {
  public:
    NoteSync(NoteStore& store, HWND engineWindow)
        : store_(store),
          index_(store.NotesFolder(), store.TrashFolder()),
          engineWindow_(engineWindow),
          watch_(std::make_shared<FolderWatch>()) {}

    void Start() {
        StartWatch();
        index_.Rebuild(nullptr);
        store_.SetObserver(this);
        PublishWatch(watch_);
    }
    void Stop() {
        PublishWatch(nullptr);
        ::KillTimer(engineWindow_, kQuietTimerId);
        ::KillTimer(engineWindow_, kTurnTimerId);
        store_.SetObserver(nullptr);
        watch_->Stop();
    }

    const NoteIndex& Index() const { return index_; }

    // A few of the windows still to open; asks for another turn while any remain.
    void OpenWaitingWindows() {
        openPosted_ = false;
        // A window opened now would come up over the menu the user has open and take the click meant for it.
        if (!waiting_.empty() && MenuBeingTracked()) {
            openPosted_ = ::SetTimer(engineWindow_, kTurnTimerId, kMenuOpenRetryMs, &OnWindowTurnTimer) != 0;
            return;
        }
        for (size_t opened = 0; opened < kWaitingWindowsPerTurn && !waiting_.empty();) {
            const bool requestsComing = RequestsComing();
            if (requestsComing && (opened > 0 || !ForcedWindowDue())) {
                WaitForQuiet();
                return;
            }
            const WaitingWindow next = std::move(waiting_.front());
            waiting_.pop_front();
            // Gone again, or given a window meanwhile (an open command, a restore): nothing to do.
            const NoteRecord* note = index_.Find(NoteFolder::Notes, next.id);
            if (!note || FindNoteWindow(next.id)) continue;
            if (requestsComing) lastForcedWindow_ = ::GetTickCount64();
            const NoteRecord record = *note;  // the index may change while the window is created
            NoteWindow* window = OpenNoteWindow(&store_, record);
            // As a note created with its window at once: the window's own text and rectangle are saved.
            if (window && next.saveWhenOpened) SaveNoteWindow(*window);
            ++opened;
        }
        AskForAnotherTurn();
    }

    // After every API request, and once requests have paused: the windows still to open get a turn when
    // requests have stopped coming, or when one of them is due all the same.
    void OfferATurn() {
        if (waiting_.empty()) return;
        if (RequestsComing() && !ForcedWindowDue()) {
            WaitForQuiet();
        } else {
            AskForAnotherTurn();
        }
    }

    void OpenWindowSoon(const std::string& id, bool saveWhenOpened) {
        waiting_.push_back({id, ::GetTickCount64(), saveWhenOpened});
        AskForAnotherTurn();
    }
    void OpenWindowsSoon(const std::vector<NoteRecord>& notes) {
        const ULONGLONG now = ::GetTickCount64();
        for (const NoteRecord& note : notes) waiting_.push_back({note.id, now, false});
        AskForAnotherTurn();
    }
    size_t WindowsWaiting() const { return waiting_.size(); }
    void ForEachWaiting(const std::function<void(const NoteRecord&)>& visit) const {
        for (const WaitingWindow& next : waiting_) {
            if (const NoteRecord* note = index_.Find(NoteFolder::Notes, next.id)) visit(*note);
        }
    }

    int Relistings() const { return relistings_; }

    // Every change completed before the watch's round of ticket was asked (0: before the call) is in the
    // index afterwards. Requests asked while one round was on its way share the next.
    void Sync(unsigned long long ticket) { BringUp(true, ticket); }

    // The watch's notice answers no command: what the watch has collected is enough, without a round
    // through its thread (four calls to the Wine server after every save of ours).
    void TakeNotice() { BringUp(false, 0); }

    void BeforeNoteSave(const NoteRecord& record) override {
        // A version on disk that the index has not seen yet (an outside change whose notice is still on its
        // way) would be overwritten unseen: keep it as a conflict copy first.
        const std::wstring name = FileNameOf(record.id);
        NoteFileStamp known, now;
        if (!ReadNoteFileStamp(store_.NotesFolder() + L"\\" + name, now)) return;
        if (index_.KnownStamp(NoteFolder::Notes, name, known) && known == now) return;
        if (savingCopy_) return;
        NoteFileChange change;
        if (!index_.Refresh(NoteFolder::Notes, name, &change) || !change.listedAfter) return;
        if (change.listedBefore && SameText(change.after, change.before)) return;
        if (SameText(change.after, record)) return;
        SaveConflictCopy(change.after);
        PushEngineEvent(kEngineChangedEvent);
    }

    void NoteFilesChanged(std::string_view id, const NoteRecord* saved,
                          const BY_HANDLE_FILE_INFORMATION* savedFile) override {
        index_.TakeStoreChange(FileNameOf(id), saved, savedFile);
    }

    void TrashEmptied() override { index_.TakeTrashEmptied(); }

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
        Reconcile(changes);
        syncing_ = false;
    }

    void StartWatch() {
        // The notes folder with its subfolders: the trash is one of them.
        watch_->Start(store_.NotesFolder(), engineWindow_, WM_ENGINE_NOTES_CHANGED, g_watchBufferBytes);
    }

    static bool SameText(const NoteRecord& a, const NoteRecord& b) { return a.body == b.body; }

    // Turns the watch's names into looks at single files; a change to the trash folder itself lists again.
    void Apply(const std::vector<FolderChange>& events, std::vector<NoteFileChange>& changes) {
        std::set<std::pair<NoteFolder, std::wstring>> files;
        for (const FolderChange& event : events) {
            std::wstring_view path = event.path;
            NoteFolder folder = NoteFolder::Notes;
            if (path.size() > kTrashPrefix.size() &&
                ::CompareStringOrdinal(path.data(), static_cast<int>(kTrashPrefix.size()),
                                       kTrashPrefix.data(), static_cast<int>(kTrashPrefix.size()),
                                       TRUE) == CSTR_EQUAL) {
                folder = NoteFolder::Trash;
                path.remove_prefix(kTrashPrefix.size());
            } else if (::CompareStringOrdinal(path.data(), static_cast<int>(path.size()), L"trash", 5,
                                              TRUE) == CSTR_EQUAL) {
                index_.Rebuild(&changes);
                ++relistings_;
                return;
            }
            if (path.find(L'\\') != std::wstring_view::npos || !EndsWithNoteExtension(path)) continue;
            files.emplace(folder, std::wstring(path));
        }
        for (const auto& [folder, name] : files) {
            NoteFileChange change;
            if (index_.Refresh(folder, name, &change)) changes.push_back(std::move(change));
        }
    }

    // What outside changes mean for the open windows, then one changed event for the whole batch.
    void Reconcile(const std::vector<NoteFileChange>& changes) {
        if (changes.empty()) return;
        for (const NoteFileChange& change : changes) {
            if (change.folder != NoteFolder::Notes) continue;
            if (change.listedBefore && (!change.listedAfter || change.after.id != change.before.id))
                CloseIfGone(change.before.id);
            if (!change.listedAfter) continue;
            if (change.listedBefore && change.after.id == change.before.id) {
                FollowInWindow(change.after);
            } else if (!FindNoteWindow(change.after.id)) {
                // Created, restored or renamed into the folder by another program: the note shows on the
                // desktop as a started or restored one does; the windows open a few per turn.
                waiting_.push_back({change.after.id, ::GetTickCount64(), false});
            }
        }
        AskForAnotherTurn();
        PushEngineEvent(kEngineChangedEvent);
    }

    static bool RequestsComing() {
        return EngineApiRequestsWaiting() > 0 ||
               ::GetTickCount64() - EngineApiLastRequestTick() < kRequestsQuietMs;
    }
    bool ForcedWindowDue() const {
        return ::GetTickCount64() - std::max(waiting_.front().since, lastForcedWindow_) >=
               kForcedWindowEveryMs;
    }
    // The turn comes with the next request or, if none comes, when the timer finds them paused; setting the
    // timer again only moves it.
    void WaitForQuiet() { ::SetTimer(engineWindow_, kQuietTimerId, kRequestsQuietMs, &OnRequestsQuietTimer); }

    void AskForAnotherTurn() {
        if (waiting_.empty() || openPosted_) return;
        // A posted message comes before the user's input: a burst of hundreds of windows would keep clicks
        // and keys (on a menu of ours as well) waiting until its last window had opened. With input waiting,
        // the turn comes after it, as a timer does.
        if (HIWORD(::GetQueueStatus(QS_INPUT)) != 0 &&
            ::SetTimer(engineWindow_, kTurnTimerId, USER_TIMER_MINIMUM, &OnWindowTurnTimer)) {
            openPosted_ = true;
            return;
        }
        openPosted_ = ::PostMessageW(engineWindow_, WM_ENGINE_NOTES_CHANGED, 0, 0) != FALSE;
    }

    void CloseIfGone(const std::string& id) {
        if (index_.Find(NoteFolder::Notes, id)) return;
        NoteWindow* window = FindNoteWindow(id);
        if (!window) return;
        // Deleted (or moved away) by someone else: nothing to save back.
        window->store = nullptr;
        ::DestroyWindow(window->window);
    }

    void FollowInWindow(const NoteRecord& outside) {
        NoteWindow* window = FindNoteWindow(outside.id);
        if (!window || window->record == outside) return;
        if (!NoteTextEdited(*window)) {
            TakeIntoWindow(*window, outside);
        } else if (outside.body != window->record.body) {
            // Neither text is lost: the outside version becomes a note of its own, then the window saves its
            // own text over the file as it would have.
            SaveConflictCopy(outside);
            SaveNoteWindow(*window);
        } else {
            // Only the header changed outside: the window takes it and keeps what is being typed.
            TakeHeaderIntoWindow(*window, outside);
            SaveNoteWindow(*window);
        }
    }

    static void TakeHeaderIntoWindow(NoteWindow& window, const NoteRecord& outside) {
        NoteRecord& r = window.record;
        r.folder = outside.folder;
        r.color = outside.color;
        r.alpha = outside.alpha;
        r.top = outside.top;
        r.alarm = outside.alarm;
        r.created = outside.created;
        RefreshNoteBrushes(window);
        ApplyNoteZOrder(window);
        ApplyNoteAlpha(window);
    }

    // The window shows the new text and header, and takes the new place and size as an update's window does
    // (a rolled-up strip its width too: the next save writes the width the window shows). Its roll-up stays
    // as the window shows it.
    static void TakeIntoWindow(NoteWindow& window, const NoteRecord& outside) {
        NoteRecord taken = outside;
        taken.rollup = window.record.rollup;
        ApplyNoteRecord(window, taken, false);
        ApplyNotePlace(window);
    }

    // Saved under a fresh id and shown in a window of its own, so that the user sees both versions.
    void SaveConflictCopy(const NoteRecord& outside) {
        NoteRecord copy = outside;
        copy.id = store_.NewUnusedNoteId();
        const std::string now = LocalTimeStamp();
        copy.body = ConflictCopyFirstLine(outside.id, now) + "\r\n" + outside.body;
        copy.x += kConflictCopyOffset;
        copy.y += kConflictCopyOffset;
        copy.modified = now;
        savingCopy_ = true;
        const bool saved = store_.SaveNote(copy);
        savingCopy_ = false;
        if (saved) OpenNoteWindow(&store_, copy);
    }

    NoteStore& store_;
    NoteIndex index_;
    HWND engineWindow_;
    std::shared_ptr<FolderWatch> watch_;
    struct WaitingWindow {
        std::string id;
        ULONGLONG since = 0;
        bool saveWhenOpened = false;
    };
    std::deque<WaitingWindow> waiting_;  // notes whose windows are still to open, oldest first
    bool openPosted_ = false;            // a turn to open them is in the engine's queue
    ULONGLONG lastForcedWindow_ = 0;     // the last window opened while requests kept coming
    bool syncing_ = false;
    bool savingCopy_ = false;
    int relistings_ = 0;
};

std::unique_ptr<NoteSync>& TheNoteSync() {
    static std::unique_ptr<NoteSync>* const sync =
        new std::unique_ptr<NoteSync>;  // never freed, like the state
    return *sync;
}

void CALLBACK OnRequestsQuietTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    if (TheNoteSync()) TheNoteSync()->OfferATurn();
}

void CALLBACK OnWindowTurnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    OnNotesChangedNotice();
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
    if (TheNoteSync()) TheNoteSync()->Sync(g_runningRequestSyncTicket);
}

unsigned long long AskNoteSyncRound() {
    std::shared_ptr<FolderWatch> watch;
    {
        std::lock_guard<std::mutex> hold(g_publishedWatchLock);
        watch = g_publishedWatch;
    }
    return watch ? watch->AskSync() : 0;
}

void SetRunningRequest(unsigned long long syncTicket) {
    g_runningRequestSyncTicket = syncTicket;
}

void OnNotesChangedNotice() {
    if (!TheNoteSync()) return;
    // A request waiting in the queue syncs before it runs and takes these changes with its own.
    if (EngineApiRequestsWaiting() == 0) TheNoteSync()->TakeNotice();
    TheNoteSync()->OpenWaitingWindows();
}

void OpenNoteWindowSoon(const std::string& id) {
    if (TheNoteSync()) TheNoteSync()->OpenWindowSoon(id, true);
}

void OpenStartedNoteWindowsSoon(const std::vector<NoteRecord>& notes) {
    if (TheNoteSync()) TheNoteSync()->OpenWindowsSoon(notes);
}

void OfferWaitingWindowsATurn() {
    if (TheNoteSync()) TheNoteSync()->OfferATurn();
}

size_t NoteWindowsWaitingToOpen() {
    return TheNoteSync() ? TheNoteSync()->WindowsWaiting() : 0;
}

void ForEachNoteWaitingToOpen(const std::function<void(const NoteRecord&)>& visit) {
    if (TheNoteSync()) TheNoteSync()->ForEachWaiting(visit);
}

const NoteIndex* CommandNoteIndex() {
    const auto& sync = TheNoteSync();
    if (!sync || !sync->Index().OrderKnown()) return nullptr;
    return &sync->Index();
}

std::string ConflictCopyFirstLine(const std::string& originalId, const std::string& when) {
    return "冲突副本：便笺 " + originalId + " 在程序外被修改，" + when + " 另存于此";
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
