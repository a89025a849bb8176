#pragma once
// The whole state the manager page shows, as one JSON object in a fixed member order.
#include <string>
#include <vector>

#include "notes/note_record.h"

namespace dj {

inline constexpr char kAppName[] = "Deskjotter";
inline constexpr char kAppVersion[] = DJ_VERSION;  // from the VERSION file, through the build

struct UiStateInput {
    bool managerVisible = false;
    bool hotkeyNew = false;
    bool hotkeyManager = false;
    bool hotkeyPaste = false;
    const std::vector<std::string>* folders = nullptr;  // null: no folders
    const std::vector<NoteRecord>* notes = nullptr;     // null: no store, no notes
    const std::vector<NoteRecord>* trash = nullptr;
};

// {"app":…,"version":…,"noteCount":…,"trashCount":…,"managerVisible":…,"hotkeyNew":…,"hotkeyManager":…,
//  "hotkeyPaste":…,"folders":[…],"notes":[…],"trash":[…]}
std::string WriteUiStateJson(const UiStateInput& state);

}  // namespace dj
