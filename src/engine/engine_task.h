#pragma once
// Handing work to the engine thread. The poster waits with a time-out; a task whose poster stopped waiting
// still runs later. The task owns its work (a copy of the caller's callable), and whatever that work touches
// must be owned by the work too: after a time-out the caller's frame is gone.
//
// Ownership: the hand-over queue owns a task until the engine thread takes it, and the engine thread while it
// runs it. The poster keeps only the task's completion, which both share, so either side may go first.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/engine_handoff.h"

namespace dj {

inline constexpr DWORD kEngineCommandTimeoutMs = 20000;  // what the manager page's commands wait

// How a hand-over ended.
enum class EngineHandOverResult {
    Ran,        // the work ran within the time-out
    NotPosted,  // nothing was handed over (no memory, the post failed)
    NotRun,     // handed over, but not run in time (it may still run later) or dropped with the window
};

// Queues the work for engineWindow's thread (woken by WM_ENGINE_RUN_TASK) and waits at most timeoutMs.
// Never runs it inline: for threads other than the engine's. Work in the read lane must change nothing.
EngineHandOverResult HandOverToEngine(HWND engineWindow, const std::function<void()>& work, DWORD timeoutMs,
                                      EngineLane lane = EngineLane::InOrder);

// Engine thread, on WM_ENGINE_RUN_TASK: runs the task the hand-over queue gives this wake, if any, and tells
// its poster.
void RunNextEngineTask();

// Work of the task now running on this thread that need not delay its answer: it runs once the poster has
// been woken, before the engine thread takes its next message, so that nothing comes between the two.
// Outside a handed-over task (a command of the page, the engine's own timers) it runs at once.
void RunAfterAnswer(std::function<void()> work);

// Runs the work on the engine thread and waits at most timeoutMs; true when it ran in time. On the engine
// thread itself the work runs at once. False at once when the engine is not running.
bool RunOnEngineThread(const std::function<void()>& work, DWORD timeoutMs);

// The same for work that produces an answer. The answer lives in the task, not in the caller's frame, so
// a late run writes into memory that the task still owns; the caller gets a copy only when the work
// finished in time.
template <typename Answer>
std::optional<Answer> RunOnEngineThreadForAnswer(std::function<void(Answer&)> work, DWORD timeoutMs) {
    auto answer = std::make_shared<Answer>();
    auto body = std::make_shared<std::function<void(Answer&)>>(std::move(work));
    if (!RunOnEngineThread([answer, body] { (*body)(*answer); }, timeoutMs)) return std::nullopt;
    return *answer;
}

}  // namespace dj
