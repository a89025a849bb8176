/*
 * Writes a note record field by field as text for googletest, with strings quoted and escaped so
 * that blanks and line breaks in them show.
 */
#pragma once
// Readable failure messages for note records in the tests.
#include <gtest/gtest.h>

#include <ostream>

#include "notes/note_record.h"

namespace dj {

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NoteRecord. std::hex sticks to the stream; without std::dec the numbers after the color would
// print in hexadecimal too.
inline void PrintTo(const NoteRecord& r, std::ostream* out) {
    *out << "{id=" << ::testing::PrintToString(r.id) << " folder=" << ::testing::PrintToString(r.folder)
         << " body=" << ::testing::PrintToString(r.body) << " color=" << std::hex << r.color << std::dec
         << " rect=" << r.x << "," << r.y << "," << r.w << "," << r.h << " alpha=" << r.alpha
         << " top=" << r.top << " rollup=" << r.rollup << " font=" << ::testing::PrintToString(r.fontFace)
         << "|" << r.fontSize << " alarm=" << ::testing::PrintToString(r.alarm)
         << " created=" << ::testing::PrintToString(r.created)
         << " modified=" << ::testing::PrintToString(r.modified) << "}";
}

}  // namespace dj
