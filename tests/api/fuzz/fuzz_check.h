/*
 * Checks what the request codec must keep true and stops the process at the first breach. The
 * widest check, CheckRequestRoundTrip, writes a request, parses it back, puts the new members
 * through CheckParsedObject and then compares them with the old ones in CheckSameArguments. Each
 * step reports through Check, so later steps can rely on earlier ones having held. Nothing is kept
 * between calls.
 */
#pragma once
// Invariants shared by the fuzz targets of the request codec. A broken invariant prints what broke and
// aborts, which libFuzzer reports as a crash with the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "api/api_envelope.h"
#include "api/flat_json.h"
#include "api/json_append.h"
#include "platform/ascii_case.h"

namespace dj::fuzz {

// Unlike assert, this also works in builds with NDEBUG, so conditions with side effects may be
// passed to it.
inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline bool IsKnownParseError(std::string_view error) {
    // Compared by content and in full, so a message with anything added to it does not count as
    // known.
    static const char* const kMessages[] = {"request must be a JSON object",
                                            "expected string",
                                            "expected colon",
                                            "unexpected end",
                                            "nested values are not supported",
                                            "bad value",
                                            "unterminated string",
                                            "control character in string",
                                            "bad unicode escape",
                                            "bad escape",
                                            "expected comma or closing brace"};
    for (const char* message : kMessages)
        if (error == message) return true;
    return false;
}

// Ignores letter case because the parser treats REQUESTID and requestId as one key.
inline bool IsEnvelopeKey(std::string_view key) {
    return AsciiEqualsIgnoreCase(key, "cmd") || AsciiEqualsIgnoreCase(key, "requestId");
}

inline std::string Folded(std::string_view key) {
    std::string folded(key);
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed.
    for (char& c : folded) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    return folded;
}

// What the parser promises about every object it accepted.
inline void CheckParsedObject(const FlatJsonObject& object) {
    std::set<std::string> folded;
    for (const FlatJsonMember& m : object.Members()) {
        // The insertion reports false when the folded key is already there, as it would if a and A
        // had both stayed members.
        Check(folded.insert(Folded(m.key)).second, "keys unique under ASCII case folding");
        // Compares addresses, not contents, so the loop must take members by reference; a copy
        // would fail here.
        Check(object.Find(m.key) == &m, "lookup finds the member itself");
        Check(object.Find(Folded(m.key)) == &m, "lookup ignores ASCII letter case");
        switch (m.kind) {
            case FlatJsonKind::String:
                Check(m.integer == 0 && !m.boolean, "string fills only its text");
                break;
            case FlatJsonKind::Number:
                Check(!m.text.empty() && !m.boolean, "number has its written form");
                // Works the integer out again from the kept text, so the two cannot drift apart:
                // 12.9 must carry 12.
                Check(m.integer == LeadingDecimalInteger(m.text), "number integer is its leading integer");
                Check(m.text.find_first_not_of("+-.0123456789Ee") == std::string::npos, "number bytes only");
                break;
            case FlatJsonKind::Boolean:
                Check(m.text.empty() && m.integer == 0, "boolean fills only its flag");
                break;
            case FlatJsonKind::Null:
                Check(m.text.empty() && m.integer == 0 && !m.boolean, "null fills nothing");
                break;
            default:
                Check(false, "kind is one of the four");
        }
    }
}

// The members that a written request carries besides cmd and requestId: same keys in the same order, same
// kinds, same texts of strings, same integers of numbers, same booleans.
inline void CheckSameArguments(const FlatJsonObject& original, const FlatJsonObject& reparsed) {
    // Walks both lists in step, with j moving only forward, and passes over cmd and requestId on
    // either side. Members x, cmd, y therefore match cmd, x, y, but not y, x.
    const auto& a = original.Members();
    const auto& b = reparsed.Members();
    size_t j = 0;
    for (const FlatJsonMember& m : a) {
        if (IsEnvelopeKey(m.key)) continue;
        while (j < b.size() && IsEnvelopeKey(b[j].key)) ++j;
        // Must come before the access below: it aborts when the second list is used up, so b[j]
        // stays in range.
        Check(j < b.size(), "no member lost");
        const FlatJsonMember& n = b[j++];
        Check(n.key == m.key, "same key in the same place");
        Check(n.kind == m.kind, "same kind");
        switch (m.kind) {
            case FlatJsonKind::String:
                Check(n.text == m.text, "same string text");
                break;
            case FlatJsonKind::Number:
                // The text is left out of the comparison, so 12.9 may come back as 12.
                Check(n.integer == m.integer, "same integer");
                break;
            case FlatJsonKind::Boolean:
                Check(n.boolean == m.boolean, "same boolean");
                break;
            case FlatJsonKind::Null:
                break;
        }
    }
    while (j < b.size() && IsEnvelopeKey(b[j].key)) ++j;
    // Envelope keys at the end were passed over just above, so anything left is a real addition.
    Check(j == b.size(), "no member added");
}

// Writes the request, parses it back and checks that nothing changed; a second writing is identical.
inline void CheckRequestRoundTrip(const ApiEnvelope& request) {
    // The request needs a non-empty cmd, since one without it is refused when parsed.
    const std::string written = WriteApiRequest(request);
    ApiEnvelope again;
    std::string error;
    Check(ParseApiRequest(written, again, error), "a written request parses");
    // Compares with the envelope's own field, not with a cmd among its args. The two can differ:
    // the parser's fuzz target sets the field to fuzz and keeps whatever members it parsed.
    Check(again.cmd == request.cmd, "same cmd");
    Check(again.requestId == request.requestId, "same requestId");
    CheckParsedObject(again.args);
    CheckSameArguments(request.args, again.args);
    // Compared with the first writing, not the original input, whose spacing and number forms may
    // differ.
    Check(WriteApiRequest(again) == written, "writing is stable");
}

}  // namespace dj::fuzz
