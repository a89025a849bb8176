#pragma once
// One sticky note in memory. Texts are UTF-8 byte strings; conversion to UTF-16 happens at window and
// registry calls only. A default-constructed record carries the defaults every reader starts from.
#include <cstdint>
#include <string>

namespace dj {

// Shown and written when a note names no font face of its own.
inline constexpr char kDefaultNoteFontFace[] = "Microsoft YaHei UI";
// Pale yellow in COLORREF layout (0x00BBGGRR): red 255, green 242, blue 168.
inline constexpr std::uint32_t kDefaultNoteColor = 0xA8F2FF;
inline constexpr int kDefaultNoteAlpha = 235;
inline constexpr int kMinNoteAlpha = 30;
inline constexpr int kMaxNoteAlpha = 255;
inline constexpr int kDefaultNoteFontSize = 12;
inline constexpr int kMinNoteFontSize = 6;
inline constexpr int kMaxNoteFontSize = 72;
// What a stored width or height below 1 reads back as.
inline constexpr int kFallbackNoteWidth = 320;
inline constexpr int kFallbackNoteHeight = 240;

struct NoteRecord {
    std::string id;                           // identity and file base name
    std::string folder;                       // empty: no folder
    std::string body;                         // the text, line breaks as typed
    std::uint32_t color = kDefaultNoteColor;  // COLORREF: red in the low byte
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;                            // height when not rolled up
    std::int32_t alpha = kDefaultNoteAlpha;        // 30..255, 255 opaque
    bool top = true;                               // stays above other windows
    bool rollup = false;                           // rolled up to the caption bar
    std::string fontFace;                          // empty: kDefaultNoteFontFace
    std::int32_t fontSize = kDefaultNoteFontSize;  // points
    std::string alarm;                             // local time text, empty when none
    std::string created;                           // LocalTimeStamp() form
    std::string modified;                          // LocalTimeStamp() form

    bool operator==(const NoteRecord&) const = default;
};

}  // namespace dj
