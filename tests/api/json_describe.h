#pragma once
// Renders a parsed object as one short line, so that tables of cases can state whole results:
// String key="text", Number key=N"text"#integer, Boolean key=true/false, Null key=null; bytes outside
// printable ASCII, the quote and the backslash appear as \xHH.
#include <string>

#include "api/flat_json.h"

namespace dj::test {

// Joins texts by appending (GCC 12 warns falsely about "literal" + std::string).
template <typename... Parts>
std::string Cat(const Parts&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

inline std::string Visible(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline std::string Describe(const FlatJsonObject& object) {
    std::string out;
    for (const FlatJsonMember& m : object.Members()) {
        if (!out.empty()) out += ", ";
        out += Visible(m.key);
        out += '=';
        switch (m.kind) {
            case FlatJsonKind::String:
                out += Cat("\"", Visible(m.text), "\"");
                break;
            case FlatJsonKind::Number:
                out += Cat("N\"", Visible(m.text), "\"#", std::to_string(m.integer));
                break;
            case FlatJsonKind::Boolean:
                out += m.boolean ? "true" : "false";
                break;
            case FlatJsonKind::Null:
                out += "null";
                break;
        }
    }
    return out;
}

}  // namespace dj::test
