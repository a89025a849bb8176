#pragma once
// The windows still to open (notes that arrived from outside, notes created while requests were waiting,
// the notes listed as the engine starts): they open a few per turn of the engine's message loop and stand
// back while API requests come, so that commands answer while the desktop fills. Engine thread only.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "notes/note_index.h"
#include "notes/note_store.h"

namespace dj {

class WindowTurns {
  public:
    // index is where a waiting note is looked up as its turn comes; both must outlive the turns.
    WindowTurns(NoteStore& store, const NoteIndex& index, HWND engineWindow);

    void Stop();

    // A few of the windows still to open; asks for another turn while any remain.
    void OpenWaitingWindows();
    // After every API request, and once requests have paused: the windows still to open get a turn when
    // requests have stopped coming, or when one of them is due all the same.
    void OfferATurn();
    void OpenWindowSoon(const std::string& id, bool saveWhenOpened);
    void OpenWindowsSoon(const std::vector<NoteRecord>& notes);
    // Queues a window without asking for its turn: the caller asks once for a whole batch.
    void Queue(const std::string& id);
    void AskForAnotherTurn();

    size_t WindowsWaiting() const { return waiting_.size(); }
    void ForEachWaiting(const std::function<void(const NoteRecord&)>& visit) const;

  private:
    static bool RequestsComing();
    bool ForcedWindowDue() const;
    void WaitForQuiet();

    NoteStore& store_;
    const NoteIndex& index_;
    HWND engineWindow_;
    struct WaitingWindow {
        std::string id;
        ULONGLONG since = 0;
        bool saveWhenOpened = false;
    };
    std::deque<WaitingWindow> waiting_;  // notes whose windows are still to open, oldest first
    bool openPosted_ = false;            // a turn to open them is in the engine's queue
    ULONGLONG lastForcedWindow_ = 0;     // the last window opened while requests kept coming
};

}  // namespace dj
