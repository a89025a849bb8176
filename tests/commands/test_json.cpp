/*
 * Parses JSON text into a tree of Json values and gives tests lookup, comparison and printing on
 * it. ParseJson runs a recursive-descent Reader whose methods share one cursor into the text;
 * failure is reported as false up the call chain and becomes nullopt. The resulting tree owns its
 * strings, so it outlives the text it was read from. Lookups that find nothing yield a shared Null
 * value, which lets a test chain them without checking each step.
 */
#include "test_json.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dj::test {

namespace {
// A function-local static, so the references handed out by the lookup operators stay valid after
// they return.
const Json& NullJson() {
    static const Json null;
    return null;
}

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<Json> Document() {
        Json value;
        if (!Value(value)) return std::nullopt;
        Blank();
        // Anything left after the value and its trailing blanks rejects the whole text, so "1 2"
        // gives nullopt.
        if (p_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    void Blank() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    // Blanks are skipped even when the character does not match, so callers can try one delimiter
    // after another.
    bool Eat(char c) {
        Blank();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool Word(std::string_view word) {
        if (s_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    // Writes one code point as one to four UTF-8 bytes. For 0x4FBF the three-byte branch gives
    // 0xE4, 0xBE, 0xBF.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(uint32_t& cp) {
        // This one check covers all four reads in the loop, which index the text without testing
        // the bound again.
        if (p_ + 4 > s_.size()) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[p_++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= c - '0';
            else if (c >= 'a' && c <= 'f') cp |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') cp |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    // Appends the decoded characters to out and leaves the cursor after the closing quote. On
    // failure out may hold a partial string.
    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (p_ < s_.size()) {
            const char c = s_[p_++];
            if (c == '"') return true;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) return false;
            const char e = s_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(p_, 2) == "\\u") {
                    p_ += 2;
                    uint32_t low = 0;
                    if (!Hex4(low)) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }
    // Expects a freshly constructed v: the null and false branches rely on its default kind and
    // boolean, and containers append to its vectors.
    bool Value(Json& v) {
        Blank();
        if (p_ >= s_.size()) return false;
        const char c = s_[p_];
        if (c == '{') {
            ++p_;
            v.kind = Json::Kind::Object;
            if (Eat('}')) return true;
            do {
                std::pair<std::string, Json> member;
                if (!String(member.first) || !Eat(':') || !Value(member.second)) return false;
                v.members.push_back(std::move(member));
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++p_;
            v.kind = Json::Kind::Array;
            if (Eat(']')) return true;
            do {
                Json item;
                if (!Value(item)) return false;
                v.items.push_back(std::move(item));
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            // The opening quote has only been peeked at; String consumes it itself.
            return String(v.text);
        }
        if (Word("true")) {
            v.kind = Json::Kind::Bool;
            v.boolean = true;
            return true;
        }
        if (Word("false")) {
            v.kind = Json::Kind::Bool;
            return true;
        }
        if (Word("null")) return true;
        const size_t start = p_;
        if (p_ < s_.size() && s_[p_] == '-') ++p_;
        while (p_ < s_.size() && ((s_[p_] >= '0' && s_[p_] <= '9') || s_[p_] == '.' || s_[p_] == 'e' ||
                                  s_[p_] == 'E' || s_[p_] == '+' || s_[p_] == '-'))
            ++p_;
        // Any character that starts no value also ends up here with an empty scan, as does a lone
        // minus.
        if (p_ == start || (p_ == start + 1 && s_[start] == '-')) return false;
        v.kind = Json::Kind::Number;
        v.number = std::string(s_.substr(start, p_ - start));
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
};
}  // namespace

// A linear search in which the first of several equal keys wins. On a value that is not an object
// members is empty, so the result is Null.
const Json& Json::operator[](std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return v;
    return NullJson();
}

const Json& Json::operator[](size_t index) const { return index < items.size() ? items[index] : NullJson(); }

bool Json::Has(std::string_view key) const {
    for (const auto& member : members)
        if (member.first == key) return true;
    return false;
}

// Conversion stops at the first character that is not part of an integer, so 2.5 gives 2 and 1e3
// gives 1.
int64_t Json::Int() const { return kind == Kind::Number ? std::strtoll(number.c_str(), nullptr, 10) : 0; }

bool Json::operator==(const Json& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::Null: return true;
    case Kind::Bool: return boolean == other.boolean;
    // Numbers compare by their spelling, so 1 and 1.0 are different.
    case Kind::Number: return number == other.number;
    case Kind::String: return text == other.text;
    case Kind::Array: return items == other.items;
    case Kind::Object: {
        if (members.size() != other.members.size()) return false;
        // Looks each member up by key, so order does not count here, while arrays above compare
        // position by position. Both recurse through this operator.
        for (const auto& [k, v] : members)
            if (!other.Has(k) || !(other[k] == v)) return false;
        return true;
    }
    }
    return false;
}

std::optional<Json> ParseJson(std::string_view text) { return Reader(text).Document(); }

Json J(std::string_view text) {
    auto parsed = ParseJson(text);
    // EXPECT does not stop the test: it is marked as failed and carries on with a Null value.
    EXPECT_TRUE(parsed.has_value()) << "not JSON: " << text;
    return parsed.value_or(Json{});
}

std::string Describe(const Json& v) {
    switch (v.kind) {
    case Json::Kind::Null: return "null";
    case Json::Kind::Bool: return v.boolean ? "true" : "false";
    case Json::Kind::Number: return v.number;
    case Json::Kind::String: return "\"" + v.text + "\"";
    case Json::Kind::Array: {
        std::string s = "[";
        for (size_t i = 0; i < v.items.size(); ++i) s += (i ? "," : "") + Describe(v.items[i]);
        return s + "]";
    }
    case Json::Kind::Object: {
        std::string s = "{";
        for (size_t i = 0; i < v.members.size(); ++i)
            s += (i ? ",\"" : "\"") + v.members[i].first + "\":" + Describe(v.members[i].second);
        return s + "}";
    }
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup and uses it to show Json values in failed
// assertions, so it has to stay in the namespace of Json.
void PrintTo(const Json& value, std::ostream* os) { *os << Describe(value); }

}  // namespace dj::test
