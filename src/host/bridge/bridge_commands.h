#pragma once
// The commands of the page that the bridge answers itself.
#include <string_view>

#include "host/window/window.h"

namespace dj {

void HandlePickMessage(ToolHost& host, std::wstring_view text);
void HandleOpenPathMessage(ToolHost& host, std::wstring_view text);
void HandleOpenUrlMessage(ToolHost& host, std::wstring_view text);
void HandleMapFolderMessage(ToolHost& host, std::wstring_view text);
void HandleClipboardMessage(ToolHost& host, std::wstring_view text);
void HandleWinprefMessage(ToolHost& host, std::wstring_view text);
void HandleRelaunchAdminMessage(ToolHost& host, std::wstring_view text);

}  // namespace dj
