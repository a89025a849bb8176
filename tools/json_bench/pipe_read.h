#pragma once
// The time it takes to receive a text as one frame through a real named pipe, for comparison with parsing.
#include <string>

namespace dj::bench {

// Best of runs, in seconds; negative when the pipe could not be set up.
double PipeReadSeconds(const std::string& text, int runs);

}  // namespace dj::bench
