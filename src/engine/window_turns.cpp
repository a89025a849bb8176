#include "engine/window_turns.h"

#include <algorithm>
#include <utility>

#include "engine/api_request_traffic.h"
#include "engine/note_sync.h"
#include "notewindow/note_window.h"
#include "platform/menu_tracking.h"

namespace dj {

namespace {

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

// The timers reach the turns through the running sync, which owns them and may have stopped meanwhile.
void CALLBACK OnRequestsQuietTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    OfferWaitingWindowsATurn();
}

void CALLBACK OnWindowTurnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    OnNotesChangedNotice();
}

}  // namespace

WindowTurns::WindowTurns(NoteStore& store, const NoteIndex& index, HWND engineWindow)
    : store_(store), index_(index), engineWindow_(engineWindow) {}

void WindowTurns::Stop() {
    ::KillTimer(engineWindow_, kQuietTimerId);
    ::KillTimer(engineWindow_, kTurnTimerId);
}

void WindowTurns::OpenWaitingWindows() {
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

void WindowTurns::OfferATurn() {
    if (waiting_.empty()) return;
    if (RequestsComing() && !ForcedWindowDue()) {
        WaitForQuiet();
    } else {
        AskForAnotherTurn();
    }
}

void WindowTurns::OpenWindowSoon(const std::string& id, bool saveWhenOpened) {
    waiting_.push_back({id, ::GetTickCount64(), saveWhenOpened});
    AskForAnotherTurn();
}

void WindowTurns::OpenWindowsSoon(const std::vector<NoteRecord>& notes) {
    const ULONGLONG now = ::GetTickCount64();
    for (const NoteRecord& note : notes) waiting_.push_back({note.id, now, false});
    AskForAnotherTurn();
}

void WindowTurns::Queue(const std::string& id) {
    waiting_.push_back({id, ::GetTickCount64(), false});
}

void WindowTurns::ForEachWaiting(const std::function<void(const NoteRecord&)>& visit) const {
    for (const WaitingWindow& next : waiting_) {
        if (const NoteRecord* note = index_.Find(NoteFolder::Notes, next.id)) visit(*note);
    }
}

bool WindowTurns::RequestsComing() {
    return EngineApiRequestsWaiting() > 0 ||
           ::GetTickCount64() - EngineApiLastRequestTick() < kRequestsQuietMs;
}

bool WindowTurns::ForcedWindowDue() const {
    return ::GetTickCount64() - std::max(waiting_.front().since, lastForcedWindow_) >= kForcedWindowEveryMs;
}

// The turn comes with the next request or, if none comes, when the timer finds them paused; setting the
// timer again only moves it.
void WindowTurns::WaitForQuiet() {
    ::SetTimer(engineWindow_, kQuietTimerId, kRequestsQuietMs, &OnRequestsQuietTimer);
}

void WindowTurns::AskForAnotherTurn() {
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

}  // namespace dj
