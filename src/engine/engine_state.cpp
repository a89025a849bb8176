#include "engine/engine_state.h"

#include <mutex>

namespace dj {
namespace {

std::mutex g_locationsLock;

EngineLocations& Locations() {
    static EngineLocations* const locations = new EngineLocations;  // never freed, like the state
    return *locations;
}

}  // namespace

EngineState& TheEngineState() {
    static EngineState* const state = new EngineState;
    return *state;
}

void SetEngineLocations(const EngineLocations& locations) {
    std::lock_guard<std::mutex> lock(g_locationsLock);
    Locations() = locations;
}

EngineLocations CurrentEngineLocations() {
    std::lock_guard<std::mutex> lock(g_locationsLock);
    return Locations();
}

}  // namespace dj
