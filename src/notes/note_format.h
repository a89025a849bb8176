#pragma once
// The note file: a magic line, key=value header lines, a "---" separator and the body bytes.
#include <string>
#include <string_view>

#include "notes/note_record.h"

namespace dj {

inline constexpr char kNoteFileMagic[] = "DESKJOTTER/1";

// The file bytes of a record (UTF-8, CR LF after every header line, the body verbatim). Header values are
// written as they are, except that CR and LF become blanks, so no value can add or end header lines.
std::string SerializeNote(const NoteRecord& record);

// Resets the record to a fresh one and fills it from any byte string; never refuses input, so it always
// returns true. Unknown keys, bad values and a missing magic line are tolerated, not reported.
bool ParseNote(std::string_view bytes, NoteRecord& record);

}  // namespace dj
