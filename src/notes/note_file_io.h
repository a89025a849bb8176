#pragma once
// The file steps under the store: a bounded read, and the durable write-then-rename of a save.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace dj {

// Reads a whole file of at most kMaxNoteFileBytes; false if it cannot be opened or read or is larger. It
// shares everything, so that nobody's write, rename or delete of the file fails while it reads. *opened,
// when given, gets what the open file was before the read: a change after it shows as a later stamp.
bool ReadNoteFile(const std::wstring& path, std::string& bytes, BY_HANDLE_FILE_INFORMATION* opened = nullptr);

// Writes bytes to a new file at path (replacing one left there) and flushes them to the disk, so that a
// rename that follows never exposes an empty or partial file after a power cut. The file comes back still
// open, with delete access, so that it can be renamed without being opened again (and read for what it is
// then); on failure nothing is open and the file is removed again.
UniqueFile WriteFlushedFile(const std::wstring& path, const std::string& bytes);

enum class RenameOutcome { Done, Failed, Busy };

// One attempt to put source in target's place, replacing it. Busy: another program holds the target (or
// source) open for now, so a later attempt may succeed.
RenameOutcome TryReplaceFile(const std::wstring& source, const std::wstring& target);
// The same for a source file that is still open (from WriteFlushedFile): renamed through its
// handle, which saves opening it again. The handle is closed in every case, as the other ways need it so.
// placed, when given, receives what the file now at target is, read from that very file before its handle
// closes, and *placedKnown tells whether it could be: only a rename through the handle knows, since
// another program may put its own file at target the moment after the rename.
RenameOutcome TryReplaceFile(UniqueFile& openSource, const std::wstring& source, const std::wstring& target,
                             BY_HANDLE_FILE_INFORMATION* placed = nullptr, bool* placedKnown = nullptr);

}  // namespace dj
