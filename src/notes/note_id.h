#pragma once
// Note ids: how new ones look, which ones may name a file, and the id a bare file name stands for.
#include <string>
#include <string_view>
#include <vector>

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

// Files of other programs in the notes folders: sync engines' temporaries (".syncthing.X.note.tmp",
// "~syncthing~X.note.tmp"), editors' lock and swap files. A name that begins with '.' or '~' is never a note
// of ours: it is not listed, recovered, renamed or removed.
bool IsForeignFileName(std::wstring_view fileName);

// A copy that a file-sync engine made when two machines changed one note: Syncthing's
// "X.sync-conflict-<date>-<time>-<device>.note", Dropbox's "X (<who>'s conflicted copy <date>).note" and
// "X (Case Conflict).note", Nextcloud's "X (conflicted copy <date> <time>).note", ownCloud's
// "X_conflict-<date>-<time>.note", and OneDrive's "X-<PC name>.note" where X is an id of the form the
// program makes. Its inner id is the original's, but it is a note of its own.
bool IsSyncConflictFileName(std::wstring_view fileName);

// For a conflict copy's id (its file name without ".note"), the id of the note it was copied from; empty for
// any other id.
std::string ConflictOriginalId(std::string_view id);

// One listed note file as the shared-id rule sees it: the id it settled on (its inner id, or its file name's
// when the inner one is unusable) and the id its file name stands for.
struct ListedIdClaim {
    std::string_view settledId;
    std::string_view nameId;
};

// Two files with the same id (a copied note file): ids match without ASCII letter case, so one would take the
// other's operations and saves. The file named after the id keeps it, else the first listed; every other is
// known by its own file name, which no other file has. Gives, in the order of claims (listing order), the
// id each file is known by, or an empty id for a file that cannot be told apart from another.
std::vector<std::string> ResolveSharedIds(const std::vector<ListedIdClaim>& claims);

}  // namespace dj
