#include "engine/engine_handoff.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace dj {
namespace {

// How many reads may pass the oldest record: a stream of reads never holds a change back for long.
constexpr int kMostReadsPassing = 16;

struct HandOff {
    void* record;
    EngineHandOffDrop drop;
    EngineLane lane;
    int passedBy;  // reads taken before it while it was the oldest
};

std::mutex g_lock;
// Never destroyed: an engine thread may still hand records over while the process exits.
std::deque<HandOff>& Queued() {
    static auto* const queued = new std::deque<HandOff>;
    return *queued;
}

}  // namespace

bool PostEngineHandOff(HWND window, UINT message, void* record, EngineHandOffDrop drop, EngineLane lane) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto& queued = Queued();
    try {
        queued.push_back({record, drop, lane, 0});
    } catch (...) {
        return false;
    }
    if (::PostMessageW(window, message, 0, 0)) return true;
    queued.pop_back();
    return false;
}

void* TakeNextEngineHandOff() {
    std::lock_guard<std::mutex> lock(g_lock);
    auto& queued = Queued();
    if (queued.empty()) return nullptr;
    auto next = queued.begin();
    if (next->lane != EngineLane::Read && next->passedBy < kMostReadsPassing) {
        const auto read = std::find_if(queued.begin(), queued.end(),
                                       [](const HandOff& h) { return h.lane == EngineLane::Read; });
        if (read != queued.end()) {
            ++next->passedBy;
            next = read;
        }
    }
    void* record = next->record;
    queued.erase(next);
    return record;
}

void DropEngineHandOffs() {
    std::deque<HandOff> dropped;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        dropped.swap(Queued());
    }
    for (const HandOff& h : dropped) h.drop(h.record);
}

size_t EngineHandOffsQueued() {
    std::lock_guard<std::mutex> lock(g_lock);
    return Queued().size();
}

}  // namespace dj
