// Any bytes must parse without fault, and what the writer makes of the result must parse back to the same
// record apart from the documented substitutions (and header values that hold line breaks).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notes/note_format.h"

namespace {

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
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

    for (const std::string* field :
         {&first.id, &first.folder, &first.fontFace, &first.alarm, &first.created, &first.modified}) {
        if (HasLineBreak(*field)) return 0;  // cannot survive a save by design
    }
    if (first.fontFace.find('|') != std::string::npos) return 0;  // a bar ends the face when read back
    dj::NoteRecord second;
    dj::ParseNote(dj::SerializeNote(first), second);
    dj::NoteRecord expected = first;
    if (expected.fontFace.empty()) expected.fontFace = dj::kDefaultNoteFontFace;
    if (expected.w < 1) expected.w = dj::kFallbackNoteWidth;
    if (expected.h < 1) expected.h = dj::kFallbackNoteHeight;
    if (!(second == expected)) std::abort();
    return 0;
}
