#pragma once
// The page kit: the script and style sheet that every page of the host is built on. Both are kept as real
// files beside the manager page and compiled into the executable as UTF-8 text.
#include <string_view>

namespace dj {

// app.js: injected into every document before the page's own scripts, and written into the page folder.
std::string_view PageKitScript();

// app.css: written into the page folder, or inlined when the page is loaded as a string.
std::string_view PageKitStyleSheet();

}  // namespace dj
