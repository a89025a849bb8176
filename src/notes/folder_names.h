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
// Gives the listed name from the name to in its place; false (nothing changed) when from is not listed, or
// to is empty or listed already.
bool RenameFolderName(std::vector<std::string>& names, std::string_view from, std::string_view to);
// Takes name out of the list; false when it was not listed.
bool RemoveFolderName(std::vector<std::string>& names, std::string_view name);
// Appends every note's non-empty folder not yet listed, in note order; returns how many.
int AppendNoteFolders(std::vector<std::string>& names, const std::vector<NoteRecord>& notes);

}  // namespace dj
