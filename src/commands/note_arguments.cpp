#include "commands/note_arguments.h"

#include "notes/note_color.h"

namespace dj {

namespace {
// Callers may send any 64-bit number; the record keeps what a 32-bit field holds of it.
int32_t Low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void ApplyInt(const FlatJsonObject& args, const char* key, int32_t& field) {
    if (args.Has(key)) field = Low32(args.GetInt(key, field));
}
}  // namespace

void ApplyNoteArguments(const FlatJsonObject& args, NoteRecord& record) {
    if (args.Has("body")) {
        record.body = args.GetString("body", "");
    } else if (args.Has("text")) {
        record.body = args.GetString("text", "");
    }
    if (args.Has("folder")) record.folder = args.GetString("folder", "");
    if (args.Has("color")) {
        uint32_t color = 0;
        if (ParseColorArgument(args.GetString("color", ""), color)) record.color = color;
    }
    ApplyInt(args, "x", record.x);
    ApplyInt(args, "y", record.y);
    ApplyInt(args, "w", record.w);
    ApplyInt(args, "h", record.h);
    if (record.w < kMinArgumentWidth) record.w = kMinArgumentWidth;
    if (record.h < kMinArgumentHeight) record.h = kMinArgumentHeight;
    ApplyInt(args, "alpha", record.alpha);
    if (record.alpha < kMinNoteAlpha) record.alpha = kMinNoteAlpha;
    if (record.alpha > kMaxNoteAlpha) record.alpha = kMaxNoteAlpha;
    if (args.Has("top")) record.top = args.GetBool("top", record.top);
    if (args.Has("rollup")) record.rollup = args.GetBool("rollup", record.rollup);
    if (args.Has("alarm")) record.alarm = args.GetString("alarm", "");
}

bool ParseColorArgument(std::string_view text, uint32_t& color) {
    // Callers may write the colour as the page does, with a leading '#'.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    return ParseColorHex(text, color);
}

}  // namespace dj
