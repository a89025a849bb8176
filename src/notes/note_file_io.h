#pragma once
// The file steps under the store: a bounded read, and the durable write-then-rename of a save.
#include <windows.h>

#include <string>

namespace dj {

// Reads a whole file of at most kMaxNoteFileBytes; false if it cannot be opened or read or is larger.
bool ReadNoteFile(const std::wstring& path, std::string& bytes);

// Writes bytes to a new file at path (replacing one left there) and flushes them to the disk before
// closing, so that a rename that follows never exposes an empty or partial file after a power cut. On
// failure the file is removed again.
bool WriteFlushedFile(const std::wstring& path, const std::string& bytes);

enum class RenameOutcome { Done, Failed, Busy };

// One attempt to put source in target's place, replacing it. Busy: another program holds the target (or
// source) open for now, so a later attempt may succeed.
RenameOutcome TryReplaceFile(const std::wstring& source, const std::wstring& target);

}  // namespace dj
