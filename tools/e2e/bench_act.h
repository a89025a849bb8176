#pragma once
// The manager's side of the manager benchmark: one user action on the shown manager, timed to the last
// change of the pixels its page shows on the screen.
#include <string>
#include <vector>

namespace dj::bench {

// args: "key" <virtual key>, "click" <x> <y> (relative to the page), or "update" <note id> <body>; then the
// box of the page to watch: <x> <y> <w> <h>, relative to the page. Prints "<last change ms> <first change
// ms>" from the action (-1 -1 when nothing changed within 20 s). "rect" alone prints the page's box on
// the screen. Returns the process's exit code.
int RunManagerAction(const std::vector<std::wstring>& args);

}  // namespace dj::bench
