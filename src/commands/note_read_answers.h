#pragma once
// The answers of the reads (status, list, get), written the same way whatever they read from: the engine's
// index on its own thread, or the snapshot it published, on the API server's thread. Both hold the listed
// records in listing order and look an id up as the listing would (ForEachListed, Find, ListedCount).
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/api_envelope.h"
#include "commands/note_list_query.h"
#include "notes/note_index.h"

namespace dj {

// The notes the query takes, walking the listing in order and stopping at the limit: no note beyond it is
// looked at.
template <typename Listing>
std::vector<const NoteRecord*> TakeListedNotes(const Listing& listing, const ListQuery& query) {
    std::vector<const NoteRecord*> taken;
    listing.ForEachListed(query.trash ? NoteFolder::Trash : NoteFolder::Notes, [&](const NoteRecord& note) {
        if (static_cast<int64_t>(taken.size()) >= query.limit) return false;
        if (ListQueryTakes(note, query)) taken.push_back(&note);
        return true;
    });
    return taken;
}

// The first active note of that id in ASCII letter case, else the first in the trash.
template <typename Listing>
const NoteRecord* FindListedNote(const Listing& listing, std::string_view id, bool& inTrash) {
    inTrash = false;
    if (id.empty()) return nullptr;
    if (const NoteRecord* found = listing.Find(NoteFolder::Notes, id)) return found;
    inTrash = true;
    if (const NoteRecord* found = listing.Find(NoteFolder::Trash, id)) return found;
    inTrash = false;
    return nullptr;
}

void WriteStatusAnswer(int64_t notes, int64_t trash, bool managerVisible, CommandResult& result);
void WriteListAnswer(const ListQuery& query, const std::vector<const NoteRecord*>& taken,
                     CommandResult& result);
void WriteGetAnswer(const NoteRecord& note, bool inTrash, CommandResult& result);

}  // namespace dj
