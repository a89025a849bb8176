#pragma once
// A small full JSON reader for tests: answers are compared as parsed values where member order is not
// the point. Objects keep their members in order (Members), and compare equal regardless of it.
#include <cstdint>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dj::test {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string number;  // as written
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    bool IsObject() const { return kind == Kind::Object; }
    // The member's value; a Null value when missing.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](size_t index) const;
    bool Has(std::string_view key) const;
    int64_t Int() const;  // a Number's value; 0 otherwise
    size_t Size() const { return kind == Kind::Array ? items.size() : members.size(); }

    // Objects compare as maps; everything else by kind and value.
    bool operator==(const Json& other) const;
};

// The whole text must be one JSON value (surrounding whitespace allowed); nullopt otherwise.
std::optional<Json> ParseJson(std::string_view text);

// Shortcut for expected values written as JSON text in a test; fails the test when it does not parse.
Json J(std::string_view text);

std::string Describe(const Json& value);  // compact text, members in their order
void PrintTo(const Json& value, std::ostream* os);

}  // namespace dj::test
