#pragma once
// Note ids: how new ones look, which ones may name a file, and the id a bare file name stands for.
#include <string>
#include <string_view>

namespace dj {

// An id becomes part of a file name, so only ids that cannot leave the notes folder or name a device are
// usable: non-empty printable ASCII without '\', '/' or ':', not "." or "..", and not a reserved DOS device
// name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, alone or before a '.'), which Windows would open instead of a
// file.
bool IsSafeNoteId(std::string_view id);

// "YYYYMMDDhhmmss-NNN" with NNN = sequence mod 1000.
std::string FormatNoteId(int year, int month, int day, int hour, int minute, int second, unsigned sequence);

// The id a note file's name stands for when the file names none itself: the name without ".note", each
// UTF-16 unit taken as one byte. Empty when the name does not end in ".note", nothing is left, or a unit lies
// outside printable ASCII.
std::string NoteIdFromFileName(std::wstring_view fileName);

}  // namespace dj
