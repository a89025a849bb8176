// Members, lookups and setters of the flat request object.
#include "api/flat_json.h"

#include "api/json_append.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {

std::string DecimalText(int64_t value) {
    std::string text;
    AppendInt64(text, value);
    return text;
}

// The whole text must match: "YES" and "1" count as true, while "on", "2" and " true" do not.
bool IsTrueWord(std::string_view text) {
    return AsciiEqualsIgnoreCase(text, "true") || text == "1" || AsciiEqualsIgnoreCase(text, "yes");
}

}  // namespace

// Skips no leading blanks and stops at the first character that is not a digit, so "-12abc" gives
// -12, "1.9" gives 1, and "-" or " 5" gives 0.
int64_t LeadingDecimalInteger(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude saturates at the limit of its sign, so INT64_MIN itself is reachable.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The test runs before multiplying, so the product cannot overflow. With the positive
        // limit 9223372036854775807 and a magnitude of 922337203685477580, a digit 7 still fits
        // exactly, but a digit 8 lowers the bound to 922337203685477579 and saturates. Once at the
        // limit, further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    // A magnitude of 2^63 has no positive int64_t counterpart to negate, so INT64_MIN is returned
    // directly.
    return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

// The index holds positions into members_, so both must be emptied together.
void FlatJsonObject::Clear() {
    members_.clear();
    index_.Clear();
}

// The index yields a position and reads the key to compare through the callback. The returned
// pointer lasts only until a member is appended or the object is cleared, as the vector may move
// its elements.
const FlatJsonMember* FlatJsonObject::Find(std::string_view key) const {
    const uint32_t at =
        index_.Find(key, JsonKeyIndex::Hash(key),
                    [this](uint32_t position) -> std::string_view { return members_[position].key; });
    return at == JsonKeyIndex::kNone ? nullptr : &members_[at];
}

// The fallback serves only a missing or Null member. A string that is no true word gives false,
// even when the fallback is true.
bool FlatJsonObject::GetBool(std::string_view key, bool fallback) const {
    const FlatJsonMember* member = Find(key);
    if (!member) return fallback;
    switch (member->kind) {
        case FlatJsonKind::Boolean:
            return member->boolean;
        case FlatJsonKind::Number:
            return member->integer != 0;
        case FlatJsonKind::String:
            return IsTrueWord(member->text);
        case FlatJsonKind::Null:
            break;
    }
    return fallback;
}

int64_t FlatJsonObject::GetInt(std::string_view key, int64_t fallback) const {
    const FlatJsonMember* member = Find(key);
    if (!member) return fallback;
    switch (member->kind) {
        case FlatJsonKind::Number:
            return member->integer;
        case FlatJsonKind::Boolean:
            return member->boolean ? 1 : 0;
        case FlatJsonKind::String:
            // Only an empty string takes the fallback; "abc" gives 0.
            return member->text.empty() ? fallback : LeadingDecimalInteger(member->text);
        case FlatJsonKind::Null:
            break;
    }
    return fallback;
}

std::string FlatJsonObject::GetString(std::string_view key, std::string_view fallback) const {
    const FlatJsonMember* member = Find(key);
    if (!member) return std::string(fallback);
    switch (member->kind) {
        case FlatJsonKind::String:
        case FlatJsonKind::Number:
            return member->text;
        case FlatJsonKind::Boolean:
            return member->boolean ? "true" : "false";
        case FlatJsonKind::Null:
            break;
    }
    return {};
}

// The reference holds until the next append. An existing member keeps its key spelling here,
// unlike in Store: setting "id" where "ID" stands leaves "ID".
FlatJsonMember& FlatJsonObject::FindOrAppend(std::string_view key) {
    const uint64_t hash = JsonKeyIndex::Hash(key);
    const uint32_t at = index_.Find(
        key, hash, [this](uint32_t position) -> std::string_view { return members_[position].key; });
    if (at != JsonKeyIndex::kNone) return members_[at];
    members_.push_back(FlatJsonMember{std::string(key), FlatJsonKind::Null, {}, 0, false});
    // Added after the push, so that the position already names a member whose key the lookup
    // callback can read.
    index_.Add(hash, static_cast<uint32_t>(members_.size() - 1));
    return members_.back();
}

void FlatJsonObject::Store(FlatJsonMember& member) {
    // Hashed before the move below, which leaves member.key unspecified.
    const uint64_t hash = JsonKeyIndex::Hash(member.key);
    const uint32_t at = index_.Find(
        member.key, hash, [this](uint32_t position) -> std::string_view { return members_[position].key; });
    if (at == JsonKeyIndex::kNone) {
        members_.push_back(std::move(member));
        index_.Add(hash, static_cast<uint32_t>(members_.size() - 1));
        return;
    }
    // Swapping hands the replaced member's buffers back to the caller, who reuses them for the next member:
    // a request that repeats one key never allocates again.
    FlatJsonMember& stored = members_[at];
    // The two spellings differ at most in ASCII case, so the index entry for this position stays
    // valid.
    stored.key.swap(member.key);
    stored.kind = member.kind;
    stored.text.swap(member.text);
    stored.integer = member.integer;
    stored.boolean = member.boolean;
}

// Each setter writes all the value fields, so nothing of a former kind remains in a member that is
// overwritten.
void FlatJsonObject::SetBool(std::string_view key, bool value) {
    FlatJsonMember& member = FindOrAppend(key);
    member.kind = FlatJsonKind::Boolean;
    member.boolean = value;
    member.text = value ? "true" : "false";
    member.integer = value ? 1 : 0;
}

void FlatJsonObject::SetInt(std::string_view key, int64_t value) {
    FlatJsonMember& member = FindOrAppend(key);
    member.kind = FlatJsonKind::Number;
    member.integer = value;
    member.text = DecimalText(value);
    member.boolean = false;
}

void FlatJsonObject::SetString(std::string_view key, std::string_view value) {
    FlatJsonMember& member = FindOrAppend(key);
    member.kind = FlatJsonKind::String;
    member.text.assign(value);
    member.integer = 0;
    member.boolean = false;
}

}  // namespace dj
