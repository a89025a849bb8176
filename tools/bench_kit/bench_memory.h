#pragma once
// This process's memory as the benchmarks report it: committed bytes (the page file's share, what the
// process holds whether or not it is resident) and the working set, each with the peak Windows keeps.
#include <atomic>
#include <cstdint>
#include <thread>

namespace dj::bench {

struct ProcessMemory {
    std::uint64_t commit = 0;
    std::uint64_t peakCommit = 0;
    std::uint64_t workingSet = 0;
    std::uint64_t peakWorkingSet = 0;
};

// The counters now; all zero when they cannot be read.
ProcessMemory ThisProcessMemory();

// Bytes in MiB (2^20 bytes).
double Mib(double bytes);

// Reads the counters every 2 ms on a thread of its own and keeps the highest commit and working set since
// Start: the peaks of one stretch of work, where Windows' own peaks cover the whole life of the process.
class PeakMemorySampler {
  public:
    PeakMemorySampler();
    ~PeakMemorySampler();
    PeakMemorySampler(const PeakMemorySampler&) = delete;
    PeakMemorySampler& operator=(const PeakMemorySampler&) = delete;

    void Start();
    // Growth of the peak since Start, in MiB.
    double CommitGrowthMib() const;
    double WorkingSetGrowthMib() const;

  private:
    void Run();

    ProcessMemory base_;
    std::atomic<std::uint64_t> peakCommit_{0};
    std::atomic<std::uint64_t> peakWorkingSet_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace dj::bench
