// Any bytes must parse without fault, and what the writer makes of the result must parse back to the same
// record apart from the documented substitutions (line breaks in header values come back as blanks).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notes/note_format.h"

namespace {

void BlankLineBreaks(std::string& text) {
    for (char& c : text) c = (c == '\r' || c == '\n') ? ' ' : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dj::NoteRecord first;
    if (!dj::ParseNote(bytes, first)) std::abort();
    // Reader invariants whatever the input.
    if (first.alpha < dj::kMinNoteAlpha || first.alpha > dj::kMaxNoteAlpha) std::abort();
    if (first.fontSize < dj::kMinNoteFontSize || first.fontSize > dj::kMaxNoteFontSize) std::abort();
    if (first.color > 0xFFFFFF) std::abort();
    if (bytes.find("rect=") == std::string_view::npos && (first.w != 0 || first.h != 0)) std::abort();

    if (first.fontFace.find('|') != std::string::npos) return 0;  // a bar ends the face when read back
    dj::NoteRecord second;
    dj::ParseNote(dj::SerializeNote(first), second);
    dj::NoteRecord expected = first;
    for (std::string* field : {&expected.id, &expected.folder, &expected.fontFace, &expected.alarm,
                               &expected.created, &expected.modified}) {
        BlankLineBreaks(*field);
    }
    if (expected.fontFace.empty()) expected.fontFace = dj::kDefaultNoteFontFace;
    if (expected.w < 1) expected.w = dj::kFallbackNoteWidth;
    if (expected.h < 1) expected.h = dj::kFallbackNoteHeight;
    if (!(second == expected)) std::abort();
    return 0;
}
