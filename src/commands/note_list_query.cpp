#include "commands/note_list_query.h"

#include <algorithm>
#include <string_view>

#include "platform/ascii_case.h"

namespace dj {

namespace {
bool MatchesQuery(const NoteRecord& note, const std::string& query) {
    return note.body.find(query) != std::string::npos || note.folder.find(query) != std::string::npos ||
           note.id.find(query) != std::string::npos;
}
}  // namespace

ListQuery ReadListQuery(const FlatJsonObject& args) {
    ListQuery q;
    q.trash = args.GetBool("trash", false);
    q.folder = args.GetString("folder", "");
    q.query = args.Has("query") ? args.GetString("query", "") : args.GetString("q", "");
    q.limit = std::clamp(args.GetInt("limit", kDefaultListLimit), kMinListLimit, kMaxListLimit);
    return q;
}

bool ListQueryTakes(const NoteRecord& note, const ListQuery& query) {
    if (!query.folder.empty() && !AsciiEqualsIgnoreCase(note.folder, query.folder)) return false;
    return query.query.empty() || MatchesQuery(note, query.query);
}

std::vector<const NoteRecord*> SelectListedNotes(const std::vector<NoteRecord>& notes,
                                                 const ListQuery& query) {
    std::vector<const NoteRecord*> taken;
    for (const NoteRecord& note : notes) {
        if (static_cast<int64_t>(taken.size()) >= query.limit) break;
        if (ListQueryTakes(note, query)) taken.push_back(&note);
    }
    return taken;
}

}  // namespace dj
