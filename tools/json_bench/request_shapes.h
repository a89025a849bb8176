#pragma once
// Requests of a given size in the shapes that stress the parser most: very many members, one key in every
// letter case, long escaped strings.
#include <cstddef>
#include <string>

namespace dj::bench {

struct RequestShape {
    const char* name;
    std::string (*build)(size_t bytes);
};

std::string ManyDistinctNumbers(size_t bytes);
std::string ManyDistinctStrings(size_t bytes);
std::string OneKeyEveryCase(size_t bytes);
std::string LongEscapedStrings(size_t bytes);

inline constexpr RequestShape kShapes[] = {
    {"distinct keys, numbers", ManyDistinctNumbers},
    {"distinct keys, strings", ManyDistinctStrings},
    {"one key in every case", OneKeyEveryCase},
    {"long escaped strings", LongEscapedStrings},
};

}  // namespace dj::bench
