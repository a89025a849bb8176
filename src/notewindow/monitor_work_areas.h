#pragma once
// The work area (the screen minus task bars) of every monitor attached to the desktop.
#include <vector>

#include "notewindow/note_layout.h"

namespace dj {

std::vector<NoteRect> MonitorWorkAreas();

}  // namespace dj
