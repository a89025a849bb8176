/*
 * Builds JSON request texts that come as close to a given size as whole members allow. Each public
 * function hands Build a lambda that appends the member for index i; Build adds the commas, the
 * leading cmd member and the closing brace.
 */
#include "request_shapes.h"

namespace dj::bench {

namespace {

// Appends members made by next(i) until one more would pass the size, then closes the object.
template <typename Next>
std::string Build(size_t bytes, Next next) {
    std::string text = "{\"cmd\":\"bench\"";
    std::string member;
    for (size_t i = 0;; ++i) {
        member.clear();
        member.push_back(',');
        next(i, member);
        // The 1 reserves room for the closing brace. The head and brace alone take 15 bytes, so a
        // smaller size still yields those 15.
        if (text.size() + member.size() + 1 > bytes) break;
        text += member;
    }
    text.push_back('}');
    return text;
}

}  // namespace

std::string ManyDistinctNumbers(size_t bytes) {
    return Build(bytes, [](size_t i, std::string& m) {
        m += "\"k";
        m += std::to_string(i);
        m += "\":";
        m += std::to_string(i * 7);
    });
}

std::string ManyDistinctStrings(size_t bytes) {
    return Build(bytes, [](size_t i, std::string& m) {
        m += "\"Member";
        m += std::to_string(i);
        m += "\":\"value ";
        m += std::to_string(i);
        m += "\"";
    });
}

std::string OneKeyEveryCase(size_t bytes) {
    const std::string key = "requestidentifier";  // 17 letters: far more spellings than fit in 4 MiB
    return Build(bytes, [&key](size_t i, std::string& m) {
        std::string spelled = key;
        // Bit b of i puts letter b in upper case: i = 5 sets bits 0 and 2 and gives
        // "ReQuestidentifier".
        for (size_t b = 0; b < key.size(); ++b)
            if (i & (size_t{1} << b)) spelled[b] = static_cast<char>(spelled[b] - 'a' + 'A');
        m += "\"";
        m += spelled;
        m += "\":";
        m += std::to_string(i);
    });
}

std::string LongEscapedStrings(size_t bytes) {
    std::string value;
    // The doubled backslashes put JSON escapes into the text, not the characters themselves. One
    // piece is 46 bytes, so a value has 9200, and a size too small for such a member gives none.
    for (int i = 0; i < 200; ++i) value += "note text \\u4f60\\u597d \\n\\t\\\"q\\\" \\ud83d\\ude00 ";
    return Build(bytes, [&value](size_t i, std::string& m) {
        m += "\"body";
        m += std::to_string(i);
        m += "\":\"";
        m += value;
        m += "\"";
    });
}

}  // namespace dj::bench
