#pragma once
// The note record a test starts from: an id, a body and a place; every other field as a new note has it.
#include <string>

#include "notes/note_record.h"

namespace dj::test {

struct TestPlace {
    int x = 100;
    int y = 100;
    int w = 260;
    int h = 180;
};

inline NoteRecord TestNote(const std::string& id, const std::string& body, TestPlace place = {},
                           const std::string& folder = "") {
    NoteRecord r;
    r.id = id;
    r.body = body;
    r.folder = folder;
    r.x = place.x;
    r.y = place.y;
    r.w = place.w;
    r.h = place.h;
    return r;
}

}  // namespace dj::test
