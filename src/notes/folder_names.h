#pragma once
// The text form of the folder list and the merge of note folders into it; no registry here.
#include <string>
#include <string_view>
#include <vector>

#include "notes/note_record.h"

namespace dj {

// Names joined by one LF, none after the last.
std::string JoinFolderNames(const std::vector<std::string>& names);
// Parts between LFs, empty parts skipped, nothing trimmed (a CR before an LF stays in the name).
std::vector<std::string> SplitFolderNames(std::string_view text);
// Appends name unless it is empty or already listed (byte comparison); true when appended.
bool AppendFolderName(std::vector<std::string>& names, std::string_view name);
// Appends every note's non-empty folder not yet listed, in note order; returns how many.
int AppendNoteFolders(std::vector<std::string>& names, const std::vector<NoteRecord>& notes);

}  // namespace dj
