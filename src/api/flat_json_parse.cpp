// The request parser: one object of scalar members, every failure reported with one fixed message.
// It runs once over the text and never looks back, so its time is linear in the length of the request.
#include <cstring>

#include "api/flat_json.h"
#include "platform/ascii_case.h"
#include "platform/utf8_encode.h"

namespace dj {

namespace {

constexpr bool IsWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool IsNumberByte(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// Bytes that end a plain run inside a string: the quote, the backslash and every control byte.
struct StopTable {
    bool stop[256];
    constexpr StopTable() : stop{} {
        for (int c = 0; c < 0x20; ++c) stop[c] = true;
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr StopTable kStringStops;

class Parser {
  public:
    Parser(std::string_view text, std::string& error)
        : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()), error_(error) {}

    bool ParseObject(FlatJsonObject& out) {
        SkipWhitespace();
        if (AtEnd() || *p_ != '{') return Fail("request must be a JSON object");
        ++p_;
        FlatJsonMember member;
        for (;;) {
            SkipWhitespace();
            // A closing brace here also accepts a comma directly before it.
            if (!AtEnd() && *p_ == '}') return true;
            if (AtEnd() || *p_ != '"') return Fail("expected string");
            ++p_;
            member.key.clear();
            member.text.clear();
            member.integer = 0;
            member.boolean = false;
            if (!ReadString(member.key)) return false;
            SkipWhitespace();
            if (AtEnd() || *p_ != ':') return Fail("expected colon");
            ++p_;
            if (!ReadValue(member)) return false;
            out.Store(member);
            SkipWhitespace();
            if (!AtEnd() && *p_ == ',') {
                ++p_;
                continue;
            }
            // Whatever follows the closing brace is not examined.
            if (!AtEnd() && *p_ == '}') return true;
            return Fail("expected comma or closing brace");
        }
    }

  private:
    bool AtEnd() const { return p_ >= end_; }
    bool Fail(const char* message) {
        error_ = message;
        return false;
    }
    void SkipWhitespace() {
        while (p_ < end_ && IsWhitespace(*p_)) ++p_;
    }
    bool StartsWith(const char* word, size_t length) const {
        return static_cast<size_t>(end_ - p_) >= length && std::memcmp(p_, word, length) == 0;
    }

    // Four hexadecimal digits at at; -1 when any of them is missing or not hexadecimal.
    int32_t Hex4(const unsigned char* at) const {
        if (end_ - at < 4) return -1;
        int32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(at[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    bool ReadValue(FlatJsonMember& member) {
        SkipWhitespace();
        if (AtEnd()) return Fail("unexpected end");
        if (*p_ == '"') {
            ++p_;
            member.kind = FlatJsonKind::String;
            return ReadString(member.text);
        }
        // Only the word itself is compared; letters after it fail later as a missing comma.
        if (StartsWith("true", 4)) {
            member.kind = FlatJsonKind::Boolean;
            member.boolean = true;
            p_ += 4;
            return true;
        }
        if (StartsWith("false", 5)) {
            member.kind = FlatJsonKind::Boolean;
            p_ += 5;
            return true;
        }
        if (StartsWith("null", 4)) {
            member.kind = FlatJsonKind::Null;
            p_ += 4;
            return true;
        }
        if (*p_ == '[' || *p_ == '{') return Fail("nested values are not supported");
        const unsigned char* start = p_;
        if (*p_ == '+' || *p_ == '-') ++p_;
        while (p_ < end_ && IsNumberByte(*p_)) ++p_;
        if (p_ == start) return Fail("bad value");
        member.kind = FlatJsonKind::Number;
        member.text.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
        member.integer = LeadingDecimalInteger(member.text);
        return true;
    }

    // Reads after the opening quote up to and including the closing one.
    bool ReadString(std::string& out) {
        for (;;) {
            const unsigned char* run = p_;
            while (p_ < end_ && !kStringStops.stop[*p_]) ++p_;
            out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run));
            if (AtEnd()) return Fail("unterminated string");
            const unsigned char c = *p_++;
            if (c == '"') return true;
            if (c != '\\') return Fail("control character in string");
            if (!ReadEscape(out)) return false;
        }
    }

    // After the backslash.
    bool ReadEscape(std::string& out) {
        if (AtEnd()) return Fail("bad escape");
        const unsigned char c = *p_++;
        switch (c) {
            case '"':
                out.push_back('"');
                return true;
            case '/':
                out.push_back('/');
                return true;
            case '\\':
                out.push_back('\\');
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
                return Fail("bad escape");
        }
        const int32_t unit = Hex4(p_);
        if (unit < 0) return Fail("bad unicode escape");
        p_ += 4;
        uint32_t cp = static_cast<uint32_t>(unit);
        // A high surrogate combines only with a well-formed low one right after it; otherwise it is written
        // alone and whatever follows is read as usual.
        if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const int32_t low = Hex4(p_ + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
                p_ += 6;
            }
        }
        AppendUtf8(out, cp);
        return true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    std::string& error_;
};

}  // namespace

bool ParseFlatJsonObject(std::string_view text, FlatJsonObject& out, std::string& error) {
    out.Clear();
    error.clear();
    // Nothing after an embedded NUL is seen.
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
    if (nul) {
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
    }
    return Parser(text, error).ParseObject(out);
}

}  // namespace dj
