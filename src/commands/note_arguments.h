#pragma once
// The fields that create and update take from a request; ids, fonts and time stamps never come from outside.
#include <cstdint>
#include <string_view>

#include "api/flat_json.h"
#include "notes/note_record.h"

namespace dj {

inline constexpr char kNewNoteBody[] = "新便笺";
inline constexpr int32_t kMinArgumentWidth = 120;
inline constexpr int32_t kMinArgumentHeight = 80;

// body (or text), folder, color (ignored when unparsable), x, y, w, h, alpha, top, rollup, alarm. Numbers
// keep their low 32 bits; w and h are raised to 120 and 80 and alpha kept in 30..255 whether given or not.
// Commands pass only what CheckNoteArguments accepted (note_argument_checks.h).
void ApplyNoteArguments(const FlatJsonObject& args, NoteRecord& record);

// Colours as callers write them ("#FFCC00" or "ffcc00") into the COLORREF layout the notes keep: one
// optional leading '#', then exactly six hex digits RRGGBB; gives red + green*256 + blue*65536.
bool ParseColorArgument(std::string_view text, uint32_t& color);

}  // namespace dj
