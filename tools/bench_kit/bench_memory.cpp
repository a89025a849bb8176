/*
 * Reads the process's memory counters and follows their peaks over a stretch of work. The
 * sampler's thread runs from construction to destruction and raises two atomics. Start sets them
 * back to the present values, and the growth getters subtract the base it took; the thread leaves
 * that plain struct alone.
 */
#include "bench_kit/bench_memory.h"

#include <windows.h>

#include <psapi.h>

namespace dj::bench {

namespace {
void RaiseTo(std::atomic<std::uint64_t>& peak, std::uint64_t value) {
    std::uint64_t seen = peak;
    // A failed exchange reloads seen, so the loop also ends once the stored peak has reached
    // value.
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}
}  // namespace

ProcessMemory ThisProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {counters.PagefileUsage, counters.PeakPagefileUsage, counters.WorkingSetSize,
            counters.PeakWorkingSetSize};
}

double Mib(double bytes) {
    return bytes / 1048576.0;
}

// thread_ is the last member, so stop_ and both peaks are initialised before Run reads them.
PeakMemorySampler::PeakMemorySampler() : thread_([this] { Run(); }) {}

PeakMemorySampler::~PeakMemorySampler() {
    stop_ = true;
    thread_.join();
}

void PeakMemorySampler::Start() {
    base_ = ThisProcessMemory();
    peakCommit_ = base_.commit;
    peakWorkingSet_ = base_.workingSet;
}

double PeakMemorySampler::CommitGrowthMib() const {
    return Mib(static_cast<double>(peakCommit_.load()) - static_cast<double>(base_.commit));
}

double PeakMemorySampler::WorkingSetGrowthMib() const {
    return Mib(static_cast<double>(peakWorkingSet_.load()) - static_cast<double>(base_.workingSet));
}

void PeakMemorySampler::Run() {
    while (!stop_) {
        const ProcessMemory now = ThisProcessMemory();
        RaiseTo(peakCommit_, now.commit);
        RaiseTo(peakWorkingSet_, now.workingSet);
        ::Sleep(2);
    }
}

}  // namespace dj::bench
