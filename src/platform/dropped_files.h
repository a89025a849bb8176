#pragma once
// The paths of files dropped on a window (WM_DROPFILES), for the page's host and the web view's own window.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace dj {

// In the order the drop lists them; empty names are skipped. The caller still owns the drop (DragFinish).
std::vector<std::wstring> DroppedFilePaths(HDROP drop);

}  // namespace dj
