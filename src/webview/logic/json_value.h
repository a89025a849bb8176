#pragma once
// A small JSON document model for the browser's protocol messages: nested values, members kept in their
// order, UTF-8 text. Strings may carry lone UTF-16 surrogates from the page; they are kept in the 3-byte
// form (as WTF-8 does) so that a text travels page -> host -> page unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dj::webview {

class JsonValue {
  public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, JsonValue>;

    JsonValue() = default;
    static JsonValue Bool(bool value);
    static JsonValue Number(double value);
    static JsonValue String(std::string value);
    static JsonValue Array();
    static JsonValue Object();

    Type GetType() const { return static_cast<Type>(data_.index()); }
    bool IsNull() const { return GetType() == Type::Null; }
    bool IsString() const { return GetType() == Type::String; }
    bool IsObject() const { return GetType() == Type::Object; }
    bool IsArray() const { return GetType() == Type::Array; }

    // Typed reads that fall back to the given default when the value has another type.
    bool AsBool(bool fallback = false) const;
    double AsNumber(double fallback = 0) const;
    std::int64_t AsInt(std::int64_t fallback = 0) const;
    const std::string& AsString() const;  // empty text when not a string

    // Objects: the first member of that name, or null when missing (or not an object).
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    const JsonValue& Get(std::string_view key) const;
    JsonValue& Set(std::string key, JsonValue value);  // replaces a member of that name, else appends
    const std::vector<Member>& Members() const;

    // Arrays.
    const std::vector<JsonValue>& Items() const;
    JsonValue& Push(JsonValue value);

    // The same JSON value: objects have the same member names with equal values, whatever their order;
    // numbers are equal in value (1 and 1.0 alike); arrays item by item.
    bool operator==(const JsonValue& other) const;

  private:
    std::variant<std::monostate, bool, double, std::string, std::vector<JsonValue>, std::vector<Member>>
        data_;
};

// Strict RFC 8259 text; nesting deeper than 200 levels is refused.
std::optional<JsonValue> ParseJson(std::string_view text);
std::string SerializeJson(const JsonValue& value);
// Appends the text as a quoted JSON string (also a valid script string literal).
void AppendJsonString(std::string& out, std::string_view utf8);
std::string QuoteJsonString(std::string_view utf8);

// UTF-16 <-> UTF-8 that keeps NUL characters and lone surrogates (see above).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace dj::webview
