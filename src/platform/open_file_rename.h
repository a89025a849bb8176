#pragma once
// Renaming a file through a handle that has it open with delete access: one call, where a rename by name
// opens the file again and looks at both names first (under Wine each of those steps is a call to the Wine
// server).
#include <windows.h>

#include <string>

namespace dj {

// Renames the open file to target, an absolute path, replacing a file of that name. False (with the
// system's error) when the system refused, or target is not absolute: a bare name would rename the file
// within its own folder.
bool RenameOpenFile(HANDLE file, const std::wstring& target);

}  // namespace dj
