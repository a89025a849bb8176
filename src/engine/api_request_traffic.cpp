#include "engine/api_request_traffic.h"

#include <atomic>

namespace dj {
namespace {
std::atomic<int> g_waitingRequests{0};
std::atomic<ULONGLONG> g_lastRequestTick{0};
}  // namespace

void CountApiRequestHandedOver() {
    g_waitingRequests.fetch_add(1);
    g_lastRequestTick.store(::GetTickCount64());
}

void CountApiRequestTaken() {
    g_waitingRequests.fetch_sub(1);
}

int EngineApiRequestsWaiting() {
    return g_waitingRequests.load();
}

ULONGLONG EngineApiLastRequestTick() {
    return g_lastRequestTick.load();
}

}  // namespace dj
