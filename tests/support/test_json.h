#pragma once
// The program's own JSON value (webview/json_value.h) as the tests read answers: compared as parsed
// values where member order is not the point, printed as compact text when a check fails.
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "webview/logic/json_value.h"

namespace dj::webview {
// How the test framework prints a value in a failed check (found next to the type).
inline void PrintTo(const JsonValue& value, std::ostream* os) {
    *os << SerializeJson(value);
}
}  // namespace dj::webview

namespace dj::test {

using Json = webview::JsonValue;
using webview::ParseJson;

// An expected value written as JSON text in a test; fails the test when the text does not parse.
inline Json J(std::string_view text) {
    auto parsed = ParseJson(text);
    if (!parsed) {
        ADD_FAILURE() << "expected value is not JSON: " << text;
        return {};
    }
    return *parsed;
}

}  // namespace dj::test
