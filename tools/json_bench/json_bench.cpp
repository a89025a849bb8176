// Prints, for requests of the largest frame size, how long parsing takes against a plain byte scan of the
// same text (the figure), against receiving it as one frame through a named pipe, and how parse time grows
// from a quarter of that size to the whole: about 4 when linear.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "api/api_envelope.h"
#include "pipe_read.h"
#include "request_shapes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs, in seconds: the least disturbed one.
template <typename Run>
double BestSeconds(int runs, Run run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Reading the text once: every byte looked at, the structural ones counted.
size_t ByteScan(const std::string& text) {
    size_t count = 0;
    for (const char c : text) count += size_t{c == '"'} + size_t{c == ','} + size_t{c == ':'};
    return count;
}

volatile size_t g_sink;

double ParseSeconds(const std::string& text, int runs, size_t& members) {
    return BestSeconds(runs, [&] {
        dj::ApiEnvelope request;
        std::string error;
        if (!dj::ParseApiRequest(text, request, error)) std::printf("parse failed: %s\n", error.c_str());
        members = request.args.Size();
    });
}

}  // namespace

int wmain(int, wchar_t**) {
    const size_t size = dj::kMaxFrameBody;
    const int runs = 7;
    std::printf("request size %zu bytes, best of %d runs\n\n", size, runs);
    std::printf("%-24s %8s %11s %10s %7s %10s %10s %9s\n", "shape", "members", "parse MB/s", "scan MB/s",
                "ratio", "pipe MB/s", "vs pipe", "4x size");
    for (const auto& shape : dj::bench::kShapes) {
        const std::string text = shape.build(size);
        const std::string quarter = shape.build(size / 4);
        size_t members = 0, quarterMembers = 0;
        const double parse = ParseSeconds(text, runs, members);
        const double parseQuarter = ParseSeconds(quarter, runs, quarterMembers);
        const double scan = BestSeconds(runs, [&] { g_sink = ByteScan(text); });
        const double pipe = dj::bench::PipeReadSeconds(text, runs);
        const double mb = static_cast<double>(text.size()) / 1e6;
        std::printf("%-24s %8zu %11.1f %10.1f %6.1fx %10.1f %9.2fx %8.2fx\n", shape.name, members, mb / parse,
                    mb / scan, parse / scan, mb / pipe, parse / pipe, parse / parseQuarter);
    }
    std::printf(
        "\nratio: parse time / byte-scan time of the same text; vs pipe: parse time / time to receive "
        "the text as one frame through a named pipe;\n4x size: parse time of the full size / of a quarter "
        "of it (4 when linear)\n");
    return 0;
}
