#include "notes/note_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "notes/note_color.h"

namespace dj {

namespace {

// Header lines are formatted into a bounded buffer; the text fields are appended directly.
constexpr size_t kLineBuffer = 4096;
constexpr std::string_view kSeparator = "---";
constexpr std::string_view kLineEnd = "\r\n";

void AppendFormatted(std::string& out, const char* format, auto... values) {
    char line[kLineBuffer];
    const int n = std::snprintf(line, sizeof line, format, values...);
    if (n <= 0) return;
    out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

// A header value is one line. Values come from API callers too; a line break written as it is would
// start a new header line ("id=", or "---" that pushes the rest of the header into the body) and
// corrupt the note at its next load, so each CR and LF is written as a blank instead.
void AppendHeaderText(std::string& out, std::string_view value) {
    for (char c : value) out.push_back((c == '\r' || c == '\n') ? ' ' : c);
}

void AppendField(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back('=');
    AppendHeaderText(out, value);
    out.append(kLineEnd);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks and tabs, one optional '-', then at least one digit. Accumulated in 32 bits: longer digit runs
// wrap around instead of failing (done unsigned, so the wrap is defined).
std::optional<std::int32_t> ReadNumber(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos >= text.size() || !IsDigit(text[pos])) return std::nullopt;
    std::uint32_t value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ReadNumber(std::string_view text) {
    size_t pos = 0;
    return ReadNumber(text, pos);
}

void ApplyRect(std::string_view value, NoteRecord& record) {
    std::int32_t parts[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            while (pos < value.size() && IsBlank(value[pos])) ++pos;
            if (pos >= value.size() || value[pos] != ',') return;
            ++pos;
        }
        const auto number = ReadNumber(value, pos);
        if (!number) return;
        parts[i] = *number;
    }
    record.x = parts[0];
    record.y = parts[1];
    record.w = parts[2] < 1 ? kFallbackNoteWidth : parts[2];
    record.h = parts[3] < 1 ? kFallbackNoteHeight : parts[3];
}

void ApplyAlpha(std::string_view value, NoteRecord& record) {
    const auto number = ReadNumber(value);
    if (!number) return;
    record.alpha =
        *number < kMinNoteAlpha ? kMinNoteAlpha : (*number > kMaxNoteAlpha ? kMaxNoteAlpha : *number);
}

bool ReadFlag(std::string_view value) {
    return !value.empty() && value.front() != '0';
}

void ApplyFont(std::string_view value, NoteRecord& record) {
    if (value.empty()) return;
    const size_t bar = value.find('|');
    if (bar == std::string_view::npos) {
        record.fontFace = std::string(value);
        return;
    }
    record.fontFace = std::string(value.substr(0, bar));
    std::string_view size = value.substr(bar + 1);
    size = size.substr(0, size.find('|'));
    const auto number = ReadNumber(size);
    if (number && *number >= kMinNoteFontSize && *number <= kMaxNoteFontSize) record.fontSize = *number;
}

// Text fields take their value verbatim, an empty one included.
struct TextKey {
    std::string_view key;
    std::string NoteRecord::*field;
};
constexpr TextKey kTextKeys[] = {{"id", &NoteRecord::id},
                                 {"folder", &NoteRecord::folder},
                                 {"alarm", &NoteRecord::alarm},
                                 {"created", &NoteRecord::created},
                                 {"modified", &NoteRecord::modified}};

void ApplyHeaderLine(std::string_view line, NoteRecord& record) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;  // also the magic line, whatever its version
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    for (const TextKey& text : kTextKeys) {
        if (key == text.key) {
            record.*text.field = std::string(value);
            return;
        }
    }
    if (key == "color") {
        ParseColorHex(value, record.color);  // no '#' here, and a bad value keeps the colour
    } else if (key == "rect") {
        ApplyRect(value, record);
    } else if (key == "alpha") {
        ApplyAlpha(value, record);
    } else if (key == "top") {
        record.top = ReadFlag(value);
    } else if (key == "rollup") {
        record.rollup = ReadFlag(value);
    } else if (key == "font") {
        ApplyFont(value, record);
    }
}

}  // namespace

std::string SerializeNote(const NoteRecord& record) {
    std::string out;
    out.reserve(256 + record.id.size() + record.folder.size() + record.fontFace.size() + record.alarm.size() +
                record.body.size());
    out.append(kNoteFileMagic);
    out.append(kLineEnd);
    AppendField(out, "id", record.id);
    AppendField(out, "folder", record.folder);
    AppendField(out, "color", ColorHex(record.color));
    AppendFormatted(out, "rect=%d,%d,%d,%d\r\n", static_cast<int>(record.x), static_cast<int>(record.y),
                    static_cast<int>(record.w), static_cast<int>(record.h));
    AppendFormatted(out, "alpha=%d\r\n", static_cast<int>(record.alpha));
    AppendFormatted(out, "top=%d\r\n", record.top ? 1 : 0);
    AppendFormatted(out, "rollup=%d\r\n", record.rollup ? 1 : 0);
    out.append("font=");
    AppendHeaderText(out, record.fontFace.empty() ? std::string_view(kDefaultNoteFontFace)
                                                  : std::string_view(record.fontFace));
    AppendFormatted(out, "|%d|0\r\n", static_cast<int>(record.fontSize));
    AppendField(out, "alarm", record.alarm);
    AppendField(out, "created", record.created);
    AppendField(out, "modified", record.modified);
    out.append(kSeparator);
    out.append(kLineEnd);
    out.append(record.body);
    return out;
}

bool ParseNote(std::string_view bytes, NoteRecord& record) {
    record = NoteRecord{};
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t lineFeed = bytes.find('\n', pos);
        const size_t lineEnd = lineFeed == std::string_view::npos ? bytes.size() : lineFeed;
        std::string_view line = bytes.substr(pos, lineEnd - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
        if (line == kSeparator) {
            // Only the first separator counts: everything after it is the body, later "---" lines included.
            record.body = std::string(bytes.substr(pos));
            return true;
        }
        ApplyHeaderLine(line, record);
    }
    // No separator: a plain text file loads whole as the body; header lines met on the way stay applied.
    record.body = std::string(bytes);
    return true;
}

}  // namespace dj
