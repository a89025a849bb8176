#pragma once
// The benchmarks' clock and summaries, and the message pump they wait in: one definition, so that every
// figure they print means the same.
#include <functional>
#include <vector>

namespace dj::bench {

// Milliseconds on the performance counter, from an arbitrary origin: only differences mean anything.
double NowMs();

// The middle value (the mean of the two middle ones for an even count); 0 when there are none.
double Median(std::vector<double> values);

// The value that 90% of the values do not exceed (the sorted value at index 9n/10, the largest one at
// most); 0 when there are none.
double Percentile90(std::vector<double> values);

// Dispatches this thread's messages until done() holds or timeoutMs have passed; true when done() held.
// A done() that never holds makes it a settling pause of timeoutMs in which windows keep working.
bool PumpMessagesUntil(const std::function<bool()>& done, double timeoutMs);

}  // namespace dj::bench
