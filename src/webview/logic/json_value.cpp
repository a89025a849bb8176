#include "webview/logic/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/json_escape.h"
#include "platform/utf8_encode.h"

namespace dj::webview {

namespace {

const JsonValue kNull;
const std::string kEmptyText;
const std::vector<JsonValue> kNoItems;
const std::vector<JsonValue::Member> kNoMembers;
constexpr int kMaxDepth = 200;

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> ParseDocument() {
        JsonValue value;
        SkipBlanks();
        if (!ParseValue(value, 0)) return std::nullopt;
        SkipBlanks();
        if (pos_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    void SkipBlanks() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Eat(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool EatWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool ParseValue(JsonValue& out, int depth) {
        if (depth > kMaxDepth || pos_ >= text_.size()) return false;
        switch (text_[pos_]) {
            case '{':
                return ParseObject(out, depth);
            case '[':
                return ParseArray(out, depth);
            case '"': {
                std::string s;
                if (!ParseString(s)) return false;
                out = JsonValue::String(std::move(s));
                return true;
            }
            case 't':
                out = JsonValue::Bool(true);
                return EatWord("true");
            case 'f':
                out = JsonValue::Bool(false);
                return EatWord("false");
            case 'n':
                out = JsonValue();
                return EatWord("null");
            default:
                return ParseNumber(out);
        }
    }

    bool ParseObject(JsonValue& out, int depth) {
        ++pos_;
        out = JsonValue::Object();
        SkipBlanks();
        if (Eat('}')) return true;
        for (;;) {
            SkipBlanks();
            std::string key;
            if (pos_ >= text_.size() || text_[pos_] != '"' || !ParseString(key)) return false;
            SkipBlanks();
            if (!Eat(':')) return false;
            SkipBlanks();
            JsonValue member;
            if (!ParseValue(member, depth + 1)) return false;
            // Duplicate names keep the first, as lookups would find it first anyway.
            if (!out.Find(key)) out.Set(std::move(key), std::move(member));
            SkipBlanks();
            if (Eat('}')) return true;
            if (!Eat(',')) return false;
        }
    }

    bool ParseArray(JsonValue& out, int depth) {
        ++pos_;
        out = JsonValue::Array();
        SkipBlanks();
        if (Eat(']')) return true;
        for (;;) {
            SkipBlanks();
            JsonValue item;
            if (!ParseValue(item, depth + 1)) return false;
            out.Push(std::move(item));
            SkipBlanks();
            if (Eat(']')) return true;
            if (!Eat(',')) return false;
        }
    }

    bool ParseHex4(std::uint32_t& unit) {
        if (text_.size() - pos_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(text_[pos_++]);
            if (digit < 0) return false;
            unit = unit << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool ParseString(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= text_.size()) return false;
            const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!ParseHex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        const size_t save = pos_;
                        pos_ += 2;
                        std::uint32_t low = 0;
                        if (ParseHex4(low) && low >= 0xDC00 && low < 0xE000) {
                            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                            break;
                        }
                        pos_ = save;
                    }
                    AppendUtf8(out, unit);  // a lone surrogate keeps its 3-byte form
                    break;
                }
                default:
                    return false;
            }
        }
    }

    bool ParseNumber(JsonValue& out) {
        const size_t start = pos_;
        Eat('-');
        if (Eat('0')) {
        } else if (pos_ < text_.size() && text_[pos_] >= '1' && text_[pos_] <= '9') {
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        } else {
            return false;
        }
        if (Eat('.')) {
            if (!Digits()) return false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        const std::string number(text_.substr(start, pos_ - start));
        out = JsonValue::Number(std::strtod(number.c_str(), nullptr));
        return true;
    }
    bool Digits() {
        const size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
    }
    out += buffer;
}

void AppendValue(std::string& out, const JsonValue& value) {
    switch (value.GetType()) {
        case JsonValue::Type::Null:
            out += "null";
            break;
        case JsonValue::Type::Bool:
            out += value.AsBool() ? "true" : "false";
            break;
        case JsonValue::Type::Number:
            AppendNumber(out, value.AsNumber());
            break;
        case JsonValue::Type::String:
            AppendJsonString(out, value.AsString());
            break;
        case JsonValue::Type::Array: {
            out += '[';
            bool first = true;
            for (const JsonValue& item : value.Items()) {
                if (!first) out += ',';
                first = false;
                AppendValue(out, item);
            }
            out += ']';
            break;
        }
        case JsonValue::Type::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.Members()) {
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, key);
                out += ':';
                AppendValue(out, member);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

JsonValue JsonValue::Bool(bool value) {
    JsonValue v;
    v.data_ = value;
    return v;
}
JsonValue JsonValue::Number(double value) {
    JsonValue v;
    v.data_ = value;
    return v;
}
JsonValue JsonValue::String(std::string value) {
    JsonValue v;
    v.data_ = std::move(value);
    return v;
}
JsonValue JsonValue::Array() {
    JsonValue v;
    v.data_ = std::vector<JsonValue>();
    return v;
}
JsonValue JsonValue::Object() {
    JsonValue v;
    v.data_ = std::vector<Member>();
    return v;
}

bool JsonValue::AsBool(bool fallback) const {
    const bool* b = std::get_if<bool>(&data_);
    return b ? *b : fallback;
}
double JsonValue::AsNumber(double fallback) const {
    const double* d = std::get_if<double>(&data_);
    return d ? *d : fallback;
}
std::int64_t JsonValue::AsInt(std::int64_t fallback) const {
    const double* d = std::get_if<double>(&data_);
    if (!d || !std::isfinite(*d) || std::fabs(*d) > 9.2e18) return fallback;
    return static_cast<std::int64_t>(*d);
}
const std::string& JsonValue::AsString() const {
    const std::string* s = std::get_if<std::string>(&data_);
    return s ? *s : kEmptyText;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    const auto* members = std::get_if<std::vector<Member>>(&data_);
    if (!members) return nullptr;
    for (const Member& m : *members)
        if (m.first == key) return &m.second;
    return nullptr;
}
JsonValue* JsonValue::Find(std::string_view key) {
    return const_cast<JsonValue*>(static_cast<const JsonValue&>(*this).Find(key));
}
const JsonValue& JsonValue::Get(std::string_view key) const {
    const JsonValue* v = Find(key);
    return v ? *v : kNull;
}
JsonValue& JsonValue::Set(std::string key, JsonValue value) {
    if (!std::holds_alternative<std::vector<Member>>(data_)) data_ = std::vector<Member>();
    auto& members = std::get<std::vector<Member>>(data_);
    for (Member& m : members) {
        if (m.first == key) {
            m.second = std::move(value);
            return m.second;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
    return members.back().second;
}
const std::vector<JsonValue::Member>& JsonValue::Members() const {
    const auto* members = std::get_if<std::vector<Member>>(&data_);
    return members ? *members : kNoMembers;
}
const std::vector<JsonValue>& JsonValue::Items() const {
    const auto* items = std::get_if<std::vector<JsonValue>>(&data_);
    return items ? *items : kNoItems;
}
JsonValue& JsonValue::Push(JsonValue value) {
    if (!std::holds_alternative<std::vector<JsonValue>>(data_)) data_ = std::vector<JsonValue>();
    auto& items = std::get<std::vector<JsonValue>>(data_);
    items.push_back(std::move(value));
    return items.back();
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (GetType() != other.GetType()) return false;
    if (!IsObject()) return data_ == other.data_;
    const std::vector<Member>& mine = Members();
    if (mine.size() != other.Members().size()) return false;
    for (const Member& m : mine) {
        const JsonValue* theirs = other.Find(m.first);
        if (!theirs || !(*theirs == m.second)) return false;
    }
    return true;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    return Parser(text).ParseDocument();
}

std::string SerializeJson(const JsonValue& value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    // Lone surrogates travel as escapes: the browser's reader takes those, not their 3-byte form.
    static constexpr JsonEscapeOptions kProtocol{.hexCase = HexCase::Lower,
                                                 .shortForms = JsonShortForms::All,
                                                 .asciiOnly = false,
                                                 .escapeLoneSurrogates = true};
    AppendJsonQuoted(out, utf8, kProtocol);
}

std::string QuoteJsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        if (extra > 0 && i + static_cast<size_t>(extra) >= text.size()) {
            // Truncated sequence at the end.
            out += u'\xFFFD';
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((t & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (t & 0x3F);
        }
        static const std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || code < kMinimum[extra] || code > 0x10FFFF) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

}  // namespace dj::webview
