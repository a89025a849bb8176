#pragma once
// Whether the values a create or update is given can be what its caller meant. A value that would be
// stored other than sent, defaulted, or changed by the window beyond recognition (a note larger than any
// screen, a place no window can have, an alarm that never comes) is refused with a "bad_arguments" answer
// instead, so that an ok answer is what the caller asked for. Values that are not given are not looked at.
#include <cstdint>
#include <string>
#include <string_view>

#include "api/flat_json.h"
#include "notes/note_record.h"

namespace dj {

// Window messages carry screen positions as 16-bit signed values (WM_MOVE, the mouse positions of a drag),
// so a note placed beyond them could not be moved or shown where it says.
inline constexpr int64_t kMinNoteCoordinate = -32768;
inline constexpr int64_t kMaxNoteCoordinate = 32767;

// The widest and the tallest work area of the monitors. Zero when no monitor is known: a size is then held
// to the coordinate range alone.
struct NoteSizeBounds {
    int64_t maxWidth = 0;
    int64_t maxHeight = 0;
};

// body, text, alarm and folder storable as sent (folder also without control characters); color six hex
// digits; x, y, w, h and alpha decimal numbers, x and y on the coordinate range, w and h no larger than the
// bounds (smaller than the minimums they are raised, as ever); alarm a time that exists. An empty color or
// number text counts as not given, an empty alarm clears the alarm. current is the note an update changes
// (null for a create): x, y, w, h or alarm sent back as it holds them is no change and passes, so that a
// note sized on a larger screen, or with an alarm of an older form, can still be edited. False with the
// answer's message, which names the option and the form it takes.
bool CheckNoteArguments(const FlatJsonObject& args, const NoteSizeBounds& bounds, const NoteRecord* current,
                        std::string& message);

// "YYYY-MM-DDTHH:MM", optionally followed by ":SS", naming a day that exists in a year the system clock can
// reach (1601 on) and a time of day that exists.
bool IsAlarmArgument(std::string_view text);

}  // namespace dj
