#pragma once
// The request object of the local API: one JSON object whose members are scalars, keys unique under ASCII
// case-insensitive comparison and kept in the order of their first appearance.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/json_key_index.h"
#include "platform/text_convert.h"

namespace dj {

enum class FlatJsonKind : int32_t { String = 0, Number = 1, Boolean = 2, Null = 3 };

struct FlatJsonMember {
    std::string key;
    FlatJsonKind kind = FlatJsonKind::Null;
    std::string text;     // String: the unescaped value; Number: the number as written, sign included
    int64_t integer = 0;  // Number: its leading decimal integer, clamped to the 64-bit range
    bool boolean = false;
};

class FlatJsonObject {
  public:
    const std::vector<FlatJsonMember>& Members() const { return members_; }
    size_t Size() const { return members_.size(); }
    bool Empty() const { return members_.empty(); }
    void Clear();

    // The member with that key (ASCII case-insensitive), or null.
    const FlatJsonMember* Find(std::string_view key) const;

    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    bool GetBool(std::string_view key, bool fallback) const;
    int64_t GetInt(std::string_view key, int64_t fallback) const;
    // A Null member gives empty text, not the fallback.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, int64_t value);
    void SetString(std::string_view key, std::string_view value);
    // UTF-16 at the Windows edge (command-line values): converted there, then stored as UTF-8. Only the
    // Windows build has the conversion, so only Windows code may call it.
    void SetWideString(std::string_view key, std::wstring_view value) { SetString(key, WideToUtf8(value)); }

    // A null key finds nothing and sets nothing.
    bool Has(const char* key) const { return key && Has(std::string_view(key)); }
    bool GetBool(const char* key, bool fallback) const {
        return key ? GetBool(std::string_view(key), fallback) : fallback;
    }
    int64_t GetInt(const char* key, int64_t fallback) const {
        return key ? GetInt(std::string_view(key), fallback) : fallback;
    }
    std::string GetString(const char* key, std::string_view fallback = {}) const {
        return key ? GetString(std::string_view(key), fallback) : std::string(fallback);
    }
    void SetBool(const char* key, bool value) {
        if (key) SetBool(std::string_view(key), value);
    }
    void SetInt(const char* key, int64_t value) {
        if (key) SetInt(std::string_view(key), value);
    }
    void SetString(const char* key, std::string_view value) {
        if (key) SetString(std::string_view(key), value);
    }
    void SetWideString(const char* key, std::wstring_view value) {
        if (key) SetWideString(std::string_view(key), value);
    }

    // Stores a parsed member: a key already present (in any letter case) is overwritten where it stands,
    // key spelling included; otherwise the member is appended. Leaves member with unspecified content.
    void Store(FlatJsonMember& member);

  private:
    // The member with that key, appended as Null when missing.
    FlatJsonMember& FindOrAppend(std::string_view key);

    std::vector<FlatJsonMember> members_;
    JsonKeyIndex index_;
};

// Parses text (up to its first NUL) into out, which is cleared first. On failure returns false with one
// fixed English message in error; out is then partly filled and not to be used.
bool ParseFlatJsonObject(std::string_view text, FlatJsonObject& out, std::string& error);

// The value of the longest leading decimal integer of text (an optional sign, then digits): 0 without
// digits, clamped to the signed 64-bit range on overflow.
int64_t LeadingDecimalInteger(std::string_view text);

}  // namespace dj
