// The pure rules of media serving: which folder key and file a URL names, what is refused, content types,
// Range headers and the exact answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "host/media/media_answer.h"
#include "host/media/media_url.h"

namespace dj::media {
namespace {

// Checks the text and number rules of media serving without opening a file or making a response.
// The tests take the steps of a request one by one: a URL is split and decoded, the decoded path
// is judged and typed, a Range header becomes a first and last byte, and these with the file size
// become a status, header text, offset and count. Several tests run a table through one function
// and print the input of a failing row. They share only this prefix, so they can run in any order.
constexpr char kPrefix[] = "https://media.local/";

TEST(MediaUrl, SplitsKeyAndDecodedRelativePath) {
    struct Case {
        const char* uri;
        bool ours;
        bool hasKey;
        const char* key;
        const char* relative;
    } const cases[] = {
        {"https://media.local/1/a.png", true, true, "1", "a.png"},
        {"HTTPS://Media.Local/12/sub/dir/b.mp4", true, true, "12", "sub\\dir\\b.mp4"},
        {"https://media.local/1/%E4%BD%A0.png", true, true, "1", "\xE4\xBD\xA0.png"},
        {"https://media.local/1/a%2Fb", true, true, "1", "a\\b"},
        {"https://media.local/1/a%5Cb", true, true, "1", "a\\b"},
        {"https://media.local/1/a+b%20c.mp3", true, true, "1", "a+b c.mp3"},
        {"https://media.local/1/a.mp3?t=5", true, true, "1", "a.mp3?t=5"},
        {"https://media.local/1/a.mp3#frag", true, true, "1", "a.mp3#frag"},
        {"https://media.local/%31/a", true, true, "%31", "a"},  // the key is not decoded
        {"https://media.local/1/", true, true, "1", ""},
        {"https://media.local/1", true, false, "", ""},
        {"https://media.local//x", true, true, "", "x"},
        {"https://media.local/", false, false, "", ""},  // nothing after the prefix
        {"https://media.local", false, false, "", ""},
        {"http://media.local/1/a.png", false, false, "", ""},
        {"https://media.localhost/1/a.png", false, false, "", ""},
        {"https://app.local/1/a.png", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        const auto parts = SplitMediaUrl(c.uri, kPrefix);
        ASSERT_EQ(parts.has_value(), c.ours) << c.uri;
        // An address outside the prefix has no parts to compare, and the assertion above has
        // already confirmed that this was expected.
        if (!parts) continue;
        EXPECT_EQ(parts->hasKey, c.hasKey) << c.uri;
        EXPECT_EQ(parts->key, c.key) << c.uri;
        EXPECT_EQ(parts->relative, c.relative) << c.uri;
    }
}

// A '%' without two hex digits after it is kept as it stands, and decoding goes on with the next
// character. In "%%41" the first '%' is followed by "%4", so it stays, and the following "%41"
// becomes 'A'. Text that has been decoded is not looked at again, so "%25" followed by "41" ends
// as "%41" and not as 'A'.
TEST(MediaUrl, PercentDecodingTakesOnlyTwoHexDigits) {
    EXPECT_EQ(PercentDecode("%41%62%7e%7E"), "Ab~~");
    EXPECT_EQ(PercentDecode("%"), "%");
    EXPECT_EQ(PercentDecode("%4"), "%4");
    EXPECT_EQ(PercentDecode("a%4g"), "a%4g");
    EXPECT_EQ(PercentDecode("%%41"), "%A");
    EXPECT_EQ(PercentDecode("%2541"), "%41");  // decoded once only
    // The length is given because a string built from the bare literal would end at the leading
    // zero byte and compare as empty.
    EXPECT_EQ(PercentDecode("%00x"), std::string("\0x", 2));
    EXPECT_EQ(PercentDecode("a+b"), "a+b");
}

// Two dots count only when they are a whole path segment, so "a..b" and "..." pass while "a\\.."
// is refused even though it would end at the folder itself. A colon is refused anywhere, which
// covers both drive letters and stream names. The zero-byte row carries its length of 10 so that
// the part after the zero reaches the check.
TEST(MediaUrl, RefusesWhatCouldLeaveTheFolder) {
    struct Case {
        std::string relative;
        bool refused;
    } const cases[] = {
        {"", true},
        {"..", true},
        {"..\\secret.txt", true},
        {"a\\..\\..\\secret.txt", true},
        {"a\\..", true},
        {"C:\\Windows\\win.ini", true},
        {"C:secret.txt", true},
        {"a.txt:stream", true},
        {"a.txt::$DATA", true},
        {std::string("a.txt\0.jpg", 10), true},
        {"a..b", false},
        {"...x", false},
        {"...", false},
        {"..a\\b..", false},
        {".\\a.png", false},
        {"a\\b\\c.png", false},
        {"\xE4\xBD\xA0.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRefusedRelativePath(c.relative), c.refused) << c.relative;
    // Decoded before the checks: escaped dots and backslashes are refused the same way.
    for (const char* uri :
         {"https://media.local/1/%2E%2E/secret.txt", "https://media.local/1/a/%2e%2e%5C..%5Cx",
          "https://media.local/1/..%5Csecret.txt", "https://media.local/1/C%3A%5Cx",
          "https://media.local/1/a%3Astream"}) {
        // Runs the two functions in the order the rule depends on. For example "a/%2e%2e%5C..%5Cx"
        // is split into "a\\..\\..\\x", where the dots are visible as segments; a check made on
        // the undecoded text would not find them.
        const auto parts = SplitMediaUrl(uri, kPrefix);
        ASSERT_TRUE(parts) << uri;
        EXPECT_TRUE(IsRefusedRelativePath(parts->relative)) << uri;
    }
}

// Only the text after the last dot of the last path segment decides, in any letter case. In
// "C:\\my.png\\clip" the dot belongs to a folder, so the type falls back to
// application/octet-stream, as it does for an empty or unlisted extension. A query left on the
// path spoils the extension too: "a.mp3?t=5" is not taken as audio.
TEST(MediaContentTypes, ByExtensionOfTheWholePath) {
    struct Case {
        const char* path;
        const char* type;
    } const cases[] = {
        {"a.png", "image/png"},
        {"a.JPG", "image/jpeg"},
        {"a.Jpeg", "image/jpeg"},
        {"a.gif", "image/gif"},
        {"a.bmp", "image/bmp"},
        {"a.webp", "image/webp"},
        {"a.tif", "image/tiff"},
        {"a.TIFF", "image/tiff"},
        {"a.ico", "image/x-icon"},
        {"a.svg", "image/svg+xml"},
        {"a.mp4", "video/mp4"},
        {"a.m4v", "video/mp4"},
        {"a.mov", "video/quicktime"},
        {"a.webm", "video/webm"},
        {"a.mkv", "video/x-matroska"},
        {"a.avi", "video/x-msvideo"},
        {"a.wmv", "video/x-ms-wmv"},
        {"a.flv", "video/x-flv"},
        {"a.ts", "video/mp2t"},
        {"a.mp3", "audio/mpeg"},
        {"a.WAV", "audio/wav"},
        {"a.flac", "audio/flac"},
        {"a.aac", "audio/aac"},
        {"a.m4a", "audio/aac"},
        {"a.ogg", "audio/ogg"},
        {"a.wma", "audio/x-ms-wma"},
        {"a.txt", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
        {"C:\\my.folder\\clip", "application/octet-stream"},  // the '.' of a folder name
        {"C:\\my.png\\clip", "application/octet-stream"},
        {"a.png.txt", "application/octet-stream"},
        {"a.txt.png", "image/png"},
        {"a.", "application/octet-stream"},
        {"a.mp3?t=5", "application/octet-stream"},
        {"\xE4\xBD\xA0.PNG", "image/png"},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaContentType(c.path), c.type) << c.path;
}

// The rules are those of strtoull in base 10: leading blanks and a sign are accepted, reading
// stops at the first other character, and no digits give 0. "0x10" therefore reads as 0. A minus
// sign negates within 64 bits, so "-1" is the largest value, and a number too large stays at that
// largest value instead of wrapping.
TEST(MediaRange, ReadsNumbersAsTheCRuntimeDoes) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(ReadUnsignedDecimal("100"), 100u);
    EXPECT_EQ(ReadUnsignedDecimal("  \t42x"), 42u);
    EXPECT_EQ(ReadUnsignedDecimal("+7"), 7u);
    EXPECT_EQ(ReadUnsignedDecimal("-1"), kMax);
    EXPECT_EQ(ReadUnsignedDecimal(""), 0u);
    EXPECT_EQ(ReadUnsignedDecimal("abc"), 0u);
    EXPECT_EQ(ReadUnsignedDecimal("0x10"), 0u);
    EXPECT_EQ(ReadUnsignedDecimal("18446744073709551615"), kMax);
    EXPECT_EQ(ReadUnsignedDecimal("18446744073709551616"), kMax);
    EXPECT_EQ(ReadUnsignedDecimal("99999999999999999999999"), kMax);
}

// An open end becomes the last byte of the file, 999 for a size of 1000, and 0 for an empty file,
// where size minus one would wrap. Parsing does not put the ends in order or compare them with the
// size: "bytes=100-50" comes out as 100 and 50, and FileAnswer settles it. A suffix range such as
// "bytes=-500" counts as no range, which leads to the whole file.
TEST(MediaRange, ParsesTheFirstRangeOnly) {
    struct Case {
        const char* header;
        std::uint64_t size;
        bool counts;
        std::uint64_t first, last;
    } const cases[] = {
        {"bytes=100-", 1000, true, 100, 999}, {"bytes=100-199", 1000, true, 100, 199},
        {"BYTES=5-9", 1000, true, 5, 9},      {"bytes=100-50", 1000, true, 100, 50},
        {"bytes=0-", 0, true, 0, 0},          {"bytes=0-99,200-299", 1000, true, 0, 99},
        {"bytes=-500", 1000, false, 0, 0},    {"bytes=", 1000, false, 0, 0},
        {"bytes=100", 1000, false, 0, 0},     {"items=0-5", 1000, false, 0, 0},
        {"byte=0-5", 1000, false, 0, 0},      {"", 1000, false, 0, 0},
        {"bytes=x-", 1000, true, 0, 999},  // no digits read as 0
        {"bytes= 7 - 9", 1000, true, 7, 9},
    };
    for (const Case& c : cases) {
        const auto range = ParseRangeHeader(c.header, c.size);
        ASSERT_EQ(range.has_value(), c.counts) << c.header;
        if (!range) continue;
        EXPECT_EQ(range->first, c.first) << c.header;
        EXPECT_EQ(range->last, c.last) << c.header;
    }
}

// The texts are compared whole, so the order of header lines and the closing line break of each
// are part of the contract.
TEST(MediaAnswers, HeaderTextsAreExact) {
    const MediaAnswer missing = NotFoundAnswer();
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.reason, "Not Found");
    EXPECT_EQ(missing.headers,
              "Content-Type: text/plain\r\nContent-Length: 9\r\nAccess-Control-Allow-Origin: *\r\n");
    EXPECT_EQ(missing.text, "not found");

    const MediaAnswer failed = ReadFailedAnswer();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.reason, "Internal Server Error");
    EXPECT_EQ(failed.headers, "Content-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n");
    EXPECT_EQ(failed.body, BodyKind::None);

    const MediaAnswer whole = FileAnswer(1000, "audio/wav", std::nullopt);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.reason, "OK");
    EXPECT_EQ(whole.headers,
              "Content-Type: audio/wav\r\nContent-Length: 1000\r\nAccept-Ranges: bytes\r\n"
              "Access-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\n");
    EXPECT_EQ(whole.body, BodyKind::FilePart);
    EXPECT_EQ(whole.offset, 0u);
    EXPECT_EQ(whole.count, 1000u);

    // Both ends are inclusive, hence 999 - 100 + 1 = 900 bytes.
    const MediaAnswer part = FileAnswer(1000, "image/jpeg", RequestedRange{100, 999});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.reason, "Partial Content");
    EXPECT_EQ(part.headers,
              "Content-Type: image/jpeg\r\nContent-Length: 900\r\nContent-Range: bytes 100-999/1000\r\n"
              "Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\n");

    // These are the numbers "bytes=1000-" gives for a 1000-byte file. The start at the size is
    // what makes it 416; a last below the first alone still yields one byte.
    const MediaAnswer past = FileAnswer(1000, "image/jpeg", RequestedRange{1000, 999});
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.reason, "Range Not Satisfiable");
    EXPECT_EQ(past.headers,
              "Content-Range: bytes */1000\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n");
    EXPECT_EQ(past.body, BodyKind::None);
}

// The end is cut to the last byte of the file and then the length to 4194304, while the start is
// kept. From 8388608 in a 10485760-byte file only 2097152 bytes remain, so the cap does not act.
// The rows with the largest 64-bit value guard against wrapping: with that value as the size, the
// last valid offset is one less, so a start at kMax - 2 leaves 2 bytes.
TEST(MediaAnswers, RangesAreClampedAndCappedAtFourMebibytes) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t size;
        RequestedRange range;
        int status;
        std::uint64_t offset, count;
    } const cases[] = {
        {1000, {100, 50}, 206, 100, 1},  // a last before the first: the single first byte
        {1000, {999, 999}, 206, 999, 1},
        {1000, {0, 5000}, 206, 0, 1000},  // cut at the end
        {1000, {0, kMax}, 206, 0, 1000},
        {1000, {1000, 1000}, 416, 0, 0},
        {1000, {kMax, kMax}, 416, 0, 0},
        {0, {0, 0}, 416, 0, 0},  // any range of an empty file
        {10485760, {0, 10485759}, 206, 0, 4194304},
        {10485760, {8388608, 10485759}, 206, 8388608, 2097152},
        {10485760, {1, kMax}, 206, 1, 4194304},
        {kMax, {kMax - 2, kMax}, 206, kMax - 2, 2},
    };
    for (const Case& c : cases) {
        const MediaAnswer answer = FileAnswer(c.size, "video/mp4", c.range);
        EXPECT_EQ(answer.status, c.status) << c.size << " " << c.range.first << "-" << c.range.last;
        if (answer.status != 206) continue;
        EXPECT_EQ(answer.offset, c.offset);
        EXPECT_EQ(answer.count, c.count);
        // The subtraction cannot wrap because each row expecting 206 has a count of at least 1.
        EXPECT_NE(answer.headers.find("Content-Range: bytes " + std::to_string(c.offset) + "-" +
                                      std::to_string(c.offset + c.count - 1) + "/" + std::to_string(c.size) +
                                      "\r\n"),
                  std::string::npos)
            << answer.headers;
    }
}

// The limit for a whole file is 8 MiB inclusive: 8388608 bytes are still a FilePart and one byte
// more is a FileStream. The 4 MiB range cap does not apply without a range, so the count stays the
// full size. An empty file without a range is a normal 200, unlike the 416 it gives for a range.
TEST(MediaAnswers, LargeWholeFilesAreStreamed) {
    EXPECT_EQ(FileAnswer(8388608, "video/mp4", std::nullopt).body, BodyKind::FilePart);
    const MediaAnswer large = FileAnswer(8388609, "video/mp4", std::nullopt);
    EXPECT_EQ(large.body, BodyKind::FileStream);
    EXPECT_EQ(large.count, 8388609u);
    EXPECT_NE(large.headers.find("Content-Length: 8388609\r\n"), std::string::npos);
    const MediaAnswer empty = FileAnswer(0, "image/png", std::nullopt);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_NE(empty.headers.find("Content-Length: 0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace dj::media
