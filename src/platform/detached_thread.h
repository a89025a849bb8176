#pragma once
// A thread that runs one piece of work and ends, with nobody waiting for it.
#include <functional>

namespace dj {

// Starts work on a thread of its own and returns once that thread has taken it, without waiting for the work
// itself. False when no thread could be started: work then never runs. An exception that leaves work ends
// the process, as it would from a std::thread.
bool StartDetachedThread(std::function<void()> work);

}  // namespace dj
