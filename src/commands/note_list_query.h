#pragma once
// What "list" (and its alias "search") takes from a request, and which notes it then answers.
#include <cstdint>
#include <string>
#include <vector>

#include "api/flat_json.h"
#include "notes/note_record.h"

namespace dj {

inline constexpr int64_t kDefaultListLimit = 200;
inline constexpr int64_t kMinListLimit = 1;
inline constexpr int64_t kMaxListLimit = 2000;

struct ListQuery {
    bool trash = false;
    std::string folder;  // empty: every folder; otherwise ASCII case-insensitive equality
    std::string query;   // empty: every note; otherwise a case-sensitive byte substring of body, folder or id
    int64_t limit = kDefaultListLimit;
};

// trash, folder, query (or q when query is absent, even if query is present but empty) and limit,
// clamped to 1..2000.
ListQuery ReadListQuery(const FlatJsonObject& args);

// Whether the query's folder and text take this note (the limit aside).
bool ListQueryTakes(const NoteRecord& note, const ListQuery& query);

// The notes the query takes, in list order, stopping as soon as limit notes are taken.
std::vector<const NoteRecord*> SelectListedNotes(const std::vector<NoteRecord>& notes,
                                                 const ListQuery& query);

}  // namespace dj
