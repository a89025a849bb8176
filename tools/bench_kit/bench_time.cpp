/*
 * Gives the benchmarks their clock, their summary figures and a wait that keeps the calling
 * thread's windows alive. The wait takes its deadline from the same clock; the summaries sort a
 * copy of the values.
 */
#include "bench_kit/bench_time.h"

#include <windows.h>

#include <algorithm>

namespace dj::bench {

double NowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Percentile90(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // With 11 values the index is 99 / 10 = 9, the second largest.
    return values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

bool PumpMessagesUntil(const std::function<bool()>& done, double timeoutMs) {
    const double end = NowMs() + timeoutMs;
    // Each wait lasts at most 5 ms, so a done() that changes without a message is still noticed.
    while (!done()) {
        if (NowMs() > end) return false;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

}  // namespace dj::bench
