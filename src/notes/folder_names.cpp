#include "notes/folder_names.h"

#include <algorithm>

namespace dj {

std::string JoinFolderNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text.append(names[i]);
    }
    return text;
}

std::vector<std::string> SplitFolderNames(std::string_view text) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) names.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return names;
}

bool AppendFolderName(std::vector<std::string>& names, std::string_view name) {
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.emplace_back(name);
    return true;
}

bool RenameFolderName(std::vector<std::string>& names, std::string_view from, std::string_view to) {
    const auto at = std::find(names.begin(), names.end(), from);
    if (at == names.end() || to.empty() || std::find(names.begin(), names.end(), to) != names.end())
        return false;
    at->assign(to);
    return true;
}

bool RemoveFolderName(std::vector<std::string>& names, std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    names.erase(at);
    return true;
}

int AppendNoteFolders(std::vector<std::string>& names, const std::vector<NoteRecord>& notes) {
    int added = 0;
    for (const NoteRecord& note : notes) {
        if (AppendFolderName(names, note.folder)) ++added;
    }
    return added;
}

}  // namespace dj
