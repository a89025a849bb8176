#include "commands/note_argument_checks.h"

#include <optional>

#include "commands/note_arguments.h"
#include "notes/text_rules.h"
#include "notewindow/alarm_text.h"

namespace dj {

namespace {

constexpr char kColorForm[] = "color must be six hex digits RRGGBB, with or without a leading '#'";
constexpr char kAlarmForm[] =
    "alarm must be a local date and time that exist, such as YYYY-MM-DDTHH:MM (seconds may follow), or "
    "empty for no alarm";
// FILETIME, which the alarm clock compares in, starts with 1601.
constexpr int kFirstAlarmYear = 1601;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at text[at], exactly count of them.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// How a number field, the command line and JSON write a number: an optional sign, digits and an optional
// fraction, which is dropped as it always was. Anything else ("7px", " 12", "1e3") would be read as some
// other number than the one written.
bool IsDecimalNumberText(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t digits = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == digits) return false;
    if (at == text.size()) return true;
    if (text[at] != '.') return false;
    const size_t fraction = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > fraction && at == text.size();
}

struct NumberRule {
    const char* key;
    int64_t low;
    int64_t high;
    std::string form;                  // what the message says after the key
    std::optional<int64_t> unchanged;  // the value the note holds already, which always passes
};

std::string Range(int64_t low, int64_t high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

// The number the member means, or false when it is not a number as written above. Empty text (the page's
// empty field) and null are taken as not given, as the record's lookups always took them.
bool NumberOf(const FlatJsonMember& member, int64_t& value, bool& given) {
    given = false;
    switch (member.kind) {
        case FlatJsonKind::Null:
            return true;
        case FlatJsonKind::Boolean:
            return false;
        case FlatJsonKind::String:
            if (member.text.empty()) return true;
            if (!IsDecimalNumberText(member.text)) return false;
            given = true;
            value = LeadingDecimalInteger(member.text);
            return true;
        case FlatJsonKind::Number:
            if (!IsDecimalNumberText(member.text)) return false;
            given = true;
            value = member.integer;
            return true;
    }
    return false;
}

bool CheckNumber(const FlatJsonObject& args, const NumberRule& rule, std::string& message) {
    const FlatJsonMember* member = args.Find(rule.key);
    if (!member) return true;
    int64_t value = 0;
    bool given = false;
    if (NumberOf(*member, value, given) &&
        (!given || (value >= rule.low && value <= rule.high) || value == rule.unchanged))
        return true;
    message = std::string(rule.key) + " must be " + rule.form;
    return false;
}

int64_t SizeBound(int64_t workArea) {
    return workArea > 0 && workArea < kMaxNoteCoordinate ? workArea : kMaxNoteCoordinate;
}

std::string SizeForm(int64_t workArea, const char* whereFrom) {
    std::string form = "a number of pixels up to " + std::to_string(SizeBound(workArea));
    if (workArea > 0) form += whereFrom;
    return form;
}

bool CheckTexts(const FlatJsonObject& args, std::string& message) {
    for (const char* key : {"body", "text", "alarm", "folder"}) {
        if (args.Has(key) && !IsStorableText(args.GetString(key, ""))) {
            message = std::string(key) + " must be valid UTF-8 without NUL characters";
            return false;
        }
    }
    if (args.Has("folder") && !IsUsableFolderName(args.GetString("folder", ""))) {
        message = "folder must not contain control characters";
        return false;
    }
    return true;
}

std::optional<int64_t> Held(const NoteRecord* current, int32_t NoteRecord::*field) {
    if (!current) return std::nullopt;
    return current->*field;
}

bool CheckNumbers(const FlatJsonObject& args, const NoteSizeBounds& bounds, const NoteRecord* current,
                  std::string& message) {
    const std::string place = "a number of pixels from " + Range(kMinNoteCoordinate, kMaxNoteCoordinate);
    // Sizes below the minimums are raised and alpha is kept within its range, as they always were; only what
    // no screen can show is refused. Beyond 32 bits the record would keep some other number's low bits.
    const NumberRule rules[] = {
        {"x", kMinNoteCoordinate, kMaxNoteCoordinate, place, Held(current, &NoteRecord::x)},
        {"y", kMinNoteCoordinate, kMaxNoteCoordinate, place, Held(current, &NoteRecord::y)},
        {"w", INT32_MIN, SizeBound(bounds.maxWidth),
         SizeForm(bounds.maxWidth, ", the width of the widest work area"), Held(current, &NoteRecord::w)},
        {"h", INT32_MIN, SizeBound(bounds.maxHeight),
         SizeForm(bounds.maxHeight, ", the height of the tallest work area"), Held(current, &NoteRecord::h)},
        {"alpha", INT32_MIN, INT32_MAX, "a number, kept within " + Range(kMinNoteAlpha, kMaxNoteAlpha),
         std::nullopt},
    };
    for (const NumberRule& rule : rules) {
        if (!CheckNumber(args, rule, message)) return false;
    }
    return true;
}

}  // namespace

bool IsAlarmArgument(std::string_view text) {
    // The note window reads an alarm leniently ("2025/3/1 9:30", "2025年3月1日 9点30" are the same time),
    // so callers may write it so. Refused: what it cannot read or reads as a day that does not exist, a
    // control character (a line break would end the file's header line), and more than seconds or words
    // without letters after the minute: "2030-01-01T09:00Z" or "... 9:00 next week" mean something else.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    const std::optional<AlarmTime> time = ParseAlarmText(text);
    if (!time || time->year < kFirstAlarmYear || !AlarmDateExists(*time)) return false;
    // The end of the fifth run of digits, the minute's.
    size_t at = 0;
    for (int run = 0; run < 5; ++run) {
        while (at < text.size() && !IsDigit(text[at])) ++at;
        while (at < text.size() && IsDigit(text[at])) ++at;
    }
    const std::string_view rest = text.substr(at);
    int second = 0;
    if (rest.size() == 3 && rest[0] == ':' && ReadDigits(rest, 1, 2, second)) return second <= 59;
    for (char c : rest) {
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (ascii && c != ' ') return false;  // letters, digits and signs after the minute
    }
    return true;
}

bool CheckNoteArguments(const FlatJsonObject& args, const NoteSizeBounds& bounds, const NoteRecord* current,
                        std::string& message) {
    if (!CheckTexts(args, message)) return false;
    if (args.Has("color")) {
        uint32_t color = 0;
        const std::string text = args.GetString("color", "");
        if (!text.empty() && !ParseColorArgument(text, color)) {
            message = kColorForm;
            return false;
        }
    }
    if (!CheckNumbers(args, bounds, current, message)) return false;
    if (args.Has("alarm")) {
        const std::string alarm = args.GetString("alarm", "");
        if (!alarm.empty() && !IsAlarmArgument(alarm) && !(current && alarm == current->alarm)) {
            message = kAlarmForm;
            return false;
        }
    }
    return true;
}

}  // namespace dj
