#include "engine/engine_handoff.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace dj {
namespace {

struct HandOff {
    void* record;
    EngineHandOffDrop drop;
};

std::mutex g_lock;
// Never destroyed: an engine thread may still hand records over while the process exits.
std::vector<HandOff>& Pending() {
    static auto* const pending = new std::vector<HandOff>;
    return *pending;
}

bool RemoveLocked(void* record) {
    auto& pending = Pending();
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [record](const HandOff& h) { return h.record == record; });
    if (it == pending.end()) return false;
    pending.erase(it);
    return true;
}

}  // namespace

bool PostEngineHandOff(HWND window, UINT message, void* record, EngineHandOffDrop drop) {
    std::lock_guard<std::mutex> lock(g_lock);
    try {
        Pending().push_back({record, drop});
    } catch (...) {
        return false;
    }
    if (::PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(record))) return true;
    RemoveLocked(record);
    return false;
}

bool RegisterEngineHandOff(void* record, EngineHandOffDrop drop) {
    std::lock_guard<std::mutex> lock(g_lock);
    try {
        Pending().push_back({record, drop});
    } catch (...) {
        return false;
    }
    return true;
}

bool TakeEngineHandOff(void* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    return RemoveLocked(record);
}

void DropEngineHandOffs() {
    std::vector<HandOff> dropped;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        dropped.swap(Pending());
    }
    for (const HandOff& h : dropped) h.drop(h.record);
}

}  // namespace dj
