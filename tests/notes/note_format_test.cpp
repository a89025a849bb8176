// The note file reader's tolerances, the writer's exact bytes, and round trips between them.
#include <gtest/gtest.h>

#include <functional>

#include "note_record_print.h"
#include "notes/note_format.h"

namespace dj {

namespace {

NoteRecord Parsed(std::string_view bytes) {
    NoteRecord record;
    record.id = "left over";  // the reader must start from a fresh record
    record.alpha = 99;
    EXPECT_TRUE(ParseNote(bytes, record));
    return record;
}

TEST(NoteRecordDefaults, FreshRecordHasTheDocumentedDefaults) {
    const NoteRecord r;
    EXPECT_EQ(r.id, "");
    EXPECT_EQ(r.folder, "");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.color, 0xA8F2FFu);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.h, 0);
    EXPECT_EQ(r.alpha, 235);
    EXPECT_TRUE(r.top);
    EXPECT_FALSE(r.rollup);
    EXPECT_EQ(r.fontFace, "");
    EXPECT_EQ(r.fontSize, 12);
    EXPECT_EQ(r.alarm, "");
    EXPECT_EQ(r.created, "");
    EXPECT_EQ(r.modified, "");
}

// The reference file: what a fresh note written by the program looks like, byte for byte.
constexpr char kExampleFile[] =
    "DESKJOTTER/1\r\n"
    "id=20240105093011-007\r\n"
    "folder=\r\n"
    "color=FFF2A8\r\n"
    "rect=180,140,320,240\r\n"
    "alpha=235\r\n"
    "top=1\r\n"
    "rollup=0\r\n"
    "font=Microsoft YaHei UI|12|0\r\n"
    "alarm=\r\n"
    "created=2024-01-05T09:30:11\r\n"
    "modified=2024-01-05T09:30:11\r\n"
    "---\r\n"
    "\xE6\x96\xB0\xE4\xBE\xBF\xE7\xAC\xBA";  // 新便笺

NoteRecord ExampleRecord() {
    NoteRecord r;
    r.id = "20240105093011-007";
    r.x = 180;
    r.y = 140;
    r.w = 320;
    r.h = 240;
    r.created = "2024-01-05T09:30:11";
    r.modified = "2024-01-05T09:30:11";
    r.body = "\xE6\x96\xB0\xE4\xBE\xBF\xE7\xAC\xBA";
    return r;
}

// The same with every field as a read gives it back.
NoteRecord ExampleAsRead() {
    NoteRecord r = ExampleRecord();
    r.fontFace = kDefaultNoteFontFace;
    return r;
}

TEST(SerializeNote, WritesTheExampleFileByteForByte) {
    EXPECT_EQ(SerializeNote(ExampleRecord()), std::string(kExampleFile));
    EXPECT_EQ(Parsed(kExampleFile), ExampleAsRead());  // an empty face is written as the default one
}

TEST(SerializeNote, WritesEveryFieldInItsPrintfForm) {
    NoteRecord r;
    r.id = "a=b";
    r.folder = "Work 工作";
    r.color = 0x00123456;  // blue 0x12, green 0x34, red 0x56
    r.x = -20;
    r.y = -2147483647 - 1;
    r.w = 0;
    r.h = 7;
    r.alpha = 300;
    r.top = false;
    r.rollup = true;
    r.fontFace = "Consolas";
    r.fontSize = 99;
    r.alarm = "2024-02-03T04:05";
    r.created = "c";
    r.modified = "m";
    r.body = "line1\r\n---\r\nline3\n";
    EXPECT_EQ(
        SerializeNote(r),
        "DESKJOTTER/1\r\nid=a=b\r\nfolder=Work 工作\r\ncolor=563412\r\nrect=-20,-2147483648,0,7\r\n"
        "alpha=300\r\ntop=0\r\nrollup=1\r\nfont=Consolas|99|0\r\nalarm=2024-02-03T04:05\r\ncreated=c\r\n"
        "modified=m\r\n---\r\nline1\r\n---\r\nline3\n");
}

TEST(SerializeNote, LowerCaseColourDigitsNeverAppearAndTopByteIsIgnored) {
    NoteRecord r;
    r.color = 0xFFABCDEF;
    EXPECT_NE(SerializeNote(r).find("\r\ncolor=EFCDAB\r\n"), std::string::npos);
}

// One header line (or a few) against the field it should or should not change.
struct ToleranceCase {
    const char* name;
    std::string input;
    std::function<void(NoteRecord&)> expect;  // applied to a fresh record to give the expected one
};

std::vector<ToleranceCase> ToleranceCases() {
    return {
        // line ends, magic line, versions
        {"LF line ends", "DESKJOTTER/1\nid=a\nfolder=f\n---\nbody\r\nkept",
         [](NoteRecord& r) {
             r.id = "a";
             r.folder = "f";
             r.body = "body\r\nkept";
         }},
        {"CR LF line ends", "DESKJOTTER/1\r\nid=a\r\nfolder=f\r\n---\r\nbody\nkept",
         [](NoteRecord& r) {
             r.id = "a";
             r.folder = "f";
             r.body = "body\nkept";
         }},
        {"only one CR is removed", "id=a\r\r\n---\r\n", [](NoteRecord& r) { r.id = "a\r"; }},
        {"separator followed by CR CR is no separator", "id=a\n---\r\r\nx",
         [](NoteRecord& r) {
             r.id = "a";
             r.body = "id=a\n---\r\r\nx";
         }},
        {"no magic line", "id=a\n---\nb",
         [](NoteRecord& r) {
             r.id = "a";
             r.body = "b";
         }},
        {"another version", "DESKJOTTER/7\nid=a\n---\nb",
         [](NoteRecord& r) {
             r.id = "a";
             r.body = "b";
         }},
        {"separator before the magic line", "---\nDESKJOTTER/1\nid=a",
         [](NoteRecord& r) { r.body = "DESKJOTTER/1\nid=a"; }},
        {"separator as the last line without LF", "id=a\n---", [](NoteRecord& r) { r.id = "a"; }},
        {"separator alone with CR", "id=a\n---\r", [](NoteRecord& r) { r.id = "a"; }},
        {"empty input", "", [](NoteRecord&) {}},
        // no separator: the whole input is the body, header lines still apply
        {"no separator", "DESKJOTTER/1\r\nid=x\r\nhello",
         [](NoteRecord& r) {
             r.id = "x";
             r.body = "DESKJOTTER/1\r\nid=x\r\nhello";
         }},
        {"plain text", "just some text\nsecond line",
         [](NoteRecord& r) { r.body = "just some text\nsecond line"; }},
        {"only the first separator counts", "id=a\n---\none\n---\nid=b\n",
         [](NoteRecord& r) {
             r.id = "a";
             r.body = "one\n---\nid=b\n";
         }},
        {"separator with blanks is no separator", "id=a\n --- \n---\nb",
         [](NoteRecord& r) {
             r.id = "a";
             r.body = "b";
         }},
        {"empty lines and lines without = skipped", "\n\nnoise\n\r\nid=a\n---\n",
         [](NoteRecord& r) { r.id = "a"; }},
        // keys
        {"keys are case-sensitive", "ID=x\nFolder=y\n---\n", [](NoteRecord&) {}},
        {"key with trailing blank matches nothing", "id =x\n---\n", [](NoteRecord&) {}},
        {"value keeps later = and blanks", "id= a=b \n---\n", [](NoteRecord& r) { r.id = " a=b "; }},
        {"unknown keys ignored", "colour=000000\nbody=x\n---\n", [](NoteRecord&) {}},
        {"repeated key: later wins", "id=a\nid=b\n---\n", [](NoteRecord& r) { r.id = "b"; }},
        {"repeated key: later invalid keeps earlier valid", "color=112233\ncolor=zz\n---\n",
         [](NoteRecord& r) { r.color = 0x332211; }},
        {"empty text values replace", "id=a\nid=\nalarm=\ncreated=\n---\n", [](NoteRecord&) {}},
        {"text values verbatim", "alarm=2024-01-01T08:00\ncreated=yesterday\nmodified=now\nfolder=家\n---\n",
         [](NoteRecord& r) {
             r.alarm = "2024-01-01T08:00";
             r.created = "yesterday";
             r.modified = "now";
             r.folder = "家";
         }},
        // colours
        {"colour RRGGBB upper", "color=FFF2A8\n---\n", [](NoteRecord& r) { r.color = 0xA8F2FF; }},
        {"colour lower-case digits", "color=0a0b0c\n---\n", [](NoteRecord& r) { r.color = 0x0C0B0A; }},
        {"colour with # refused", "color=#FFF2A8\n---\n", [](NoteRecord&) {}},
        {"colour of 5 digits refused", "color=FFF2A\n---\n", [](NoteRecord&) {}},
        {"colour with a non-hex digit refused", "color=FFG2A8\n---\n", [](NoteRecord&) {}},
        {"colour with trailing blank refused", "color=FFF2A8 \n---\n", [](NoteRecord&) {}},
        {"colour empty refused", "color=\n---\n", [](NoteRecord&) {}},
        // rect
        {"rect four numbers", "rect=1,2,3,4\n---\n",
         [](NoteRecord& r) {
             r.x = 1;
             r.y = 2;
             r.w = 3;
             r.h = 4;
         }},
        {"rect with two numbers changes nothing", "rect=10,20\n---\n", [](NoteRecord&) {}},
        {"rect with three numbers changes nothing", "rect=10,20,30\n---\n", [](NoteRecord&) {}},
        {"rect blanks around commas, small sizes", "rect= -5 , 7 ,0,0\n---\n",
         [](NoteRecord& r) {
             r.x = -5;
             r.y = 7;
             r.w = 320;
             r.h = 240;
         }},
        {"rect tabs around commas", "rect=\t1\t,\t2\t,\t3\t,\t4\n---\n",
         [](NoteRecord& r) {
             r.x = 1;
             r.y = 2;
             r.w = 3;
             r.h = 4;
         }},
        {"rect negative sizes", "rect=0,0,-1,-9\n---\n",
         [](NoteRecord& r) {
             r.w = 320;
             r.h = 240;
         }},
        {"rect trailing text ignored", "rect=1,2,3,4,5px\n---\n",
         [](NoteRecord& r) {
             r.x = 1;
             r.y = 2;
             r.w = 3;
             r.h = 4;
         }},
        {"rect plus sign refused", "rect=+1,2,3,4\n---\n", [](NoteRecord&) {}},
        {"rect lone minus refused", "rect=1,-,3,4\n---\n", [](NoteRecord&) {}},
        {"rect missing comma refused", "rect=1 2,3,4,5\n---\n", [](NoteRecord&) {}},
        {"rect empty part refused", "rect=1,,3,4\n---\n", [](NoteRecord&) {}},
        {"rect digits wrap in 32 bits", "rect=4294967297,-4294967297,1,1\n---\n",
         [](NoteRecord& r) {
             r.x = 1;
             r.y = -1;
             r.w = 1;
             r.h = 1;
         }},
        // alpha
        {"alpha below 30", "alpha=12\n---\n", [](NoteRecord& r) { r.alpha = 30; }},
        {"alpha above 255", "alpha=999\n---\n", [](NoteRecord& r) { r.alpha = 255; }},
        {"alpha not a number", "alpha=abc\n---\n", [](NoteRecord&) {}},
        {"alpha with unit", "alpha=200px\n---\n", [](NoteRecord& r) { r.alpha = 200; }},
        {"alpha negative", "alpha=-5\n---\n", [](NoteRecord& r) { r.alpha = 30; }},
        {"alpha leading blanks and tabs", "alpha= \t 100\n---\n", [](NoteRecord& r) { r.alpha = 100; }},
        {"alpha plus sign refused", "alpha=+100\n---\n", [](NoteRecord&) {}},
        {"alpha bounds kept", "alpha=30\nrollup=1\n---\n",
         [](NoteRecord& r) {
             r.alpha = 30;
             r.rollup = true;
         }},
        // flags
        {"top=false reads true", "top=false\n---\n", [](NoteRecord&) {}},
        {"top=0", "top=0\n---\n", [](NoteRecord& r) { r.top = false; }},
        {"top empty", "top=\n---\n", [](NoteRecord& r) { r.top = false; }},
        {"top=00", "top=00\n---\n", [](NoteRecord& r) { r.top = false; }},
        {"top=1", "top=0\ntop=1\n---\n", [](NoteRecord&) {}},
        {"rollup=yes", "rollup=yes\n---\n", [](NoteRecord& r) { r.rollup = true; }},
        {"rollup=0x", "rollup=1\nrollup=0x\n---\n", [](NoteRecord&) {}},
        {"rollup blank then 0 is true", "rollup= 0\n---\n", [](NoteRecord& r) { r.rollup = true; }},
        // fonts
        {"font face only", "font=Consolas\n---\n", [](NoteRecord& r) { r.fontFace = "Consolas"; }},
        {"font empty face, size out of range", "font=|80|0\n---\n", [](NoteRecord& r) { r.fontFace = ""; }},
        {"font size too small", "font=Arial|5|0\n---\n", [](NoteRecord& r) { r.fontFace = "Arial"; }},
        {"font size without second bar", "font=Arial|72\n---\n",
         [](NoteRecord& r) {
             r.fontFace = "Arial";
             r.fontSize = 72;
         }},
        {"font size 6", "font=A|6|9|9\n---\n",
         [](NoteRecord& r) {
             r.fontFace = "A";
             r.fontSize = 6;
         }},
        {"font size not a number", "font=A|big|0\n---\n", [](NoteRecord& r) { r.fontFace = "A"; }},
        {"font size with blanks", "font=A| 20 |0\n---\n",
         [](NoteRecord& r) {
             r.fontFace = "A";
             r.fontSize = 20;
         }},
        {"font empty value changes nothing", "font=Arial|20|0\nfont=\n---\n",
         [](NoteRecord& r) {
             r.fontFace = "Arial";
             r.fontSize = 20;
         }},
        {"font empty face clears an earlier one", "font=Arial\nfont=|14\n---\n",
         [](NoteRecord& r) { r.fontSize = 14; }},
        {"font face keeps blanks", "font= Segoe UI |11|0\n---\n",
         [](NoteRecord& r) {
             r.fontFace = " Segoe UI ";
             r.fontSize = 11;
         }},
    };
}

TEST(ParseNote, ToleratesWhatTheTableSays) {
    for (const ToleranceCase& c : ToleranceCases()) {
        SCOPED_TRACE(c.name);
        NoteRecord expected;
        c.expect(expected);
        EXPECT_EQ(Parsed(c.input), expected);
    }
}

TEST(ParseNote, AcceptsBytesThatAreNotUtf8OrContainNul) {
    const std::string input("id=\xFF\xFE\0x\n---\n\0\x80", 14);
    const NoteRecord r = Parsed(input);
    EXPECT_EQ(r.id, std::string("\xFF\xFE\0x", 4));
    EXPECT_EQ(r.body, std::string("\0\x80", 2));
}

TEST(NoteRoundTrip, WhatIsWrittenReadsBackEqual) {
    NoteRecord full = ExampleAsRead();
    full.folder = "项目 A";
    full.color = 0x00010203;
    full.x = -1920;
    full.y = 2160;
    full.w = 1;
    full.h = 1;
    full.alpha = 30;
    full.top = false;
    full.rollup = true;
    full.fontFace = "Consolas";
    full.fontSize = 72;
    full.alarm = "2025-12-31T23:59";
    full.body = "---\r\nid=other\r\n\r\n---\n";

    NoteRecord minimal;
    minimal.fontFace = kDefaultNoteFontFace;
    minimal.w = 5;
    minimal.h = 6;

    for (const NoteRecord& r : {full, minimal, ExampleAsRead()}) {
        EXPECT_EQ(Parsed(SerializeNote(r)), r);
    }
}

// The documented losses of a write and read: defaults that the reader substitutes.
TEST(NoteRoundTrip, DocumentedExceptions) {
    struct Case {
        const char* name;
        std::function<void(NoteRecord&)> change;     // applied before writing
        std::function<void(NoteRecord&)> comesBack;  // applied to the written record to give the read one
    };
    const Case cases[] = {
        {"empty font face", [](NoteRecord& r) { r.fontFace = ""; },
         [](NoteRecord& r) { r.fontFace = kDefaultNoteFontFace; }},
        {"zero size",
         [](NoteRecord& r) {
             r.w = 0;
             r.h = 0;
         },
         [](NoteRecord& r) {
             r.w = 320;
             r.h = 240;
         }},
        {"negative size",
         [](NoteRecord& r) {
             r.w = -3;
             r.h = -4;
         },
         [](NoteRecord& r) {
             r.w = 320;
             r.h = 240;
         }},
        {"alpha low", [](NoteRecord& r) { r.alpha = 0; }, [](NoteRecord& r) { r.alpha = 30; }},
        {"alpha high", [](NoteRecord& r) { r.alpha = 256; }, [](NoteRecord& r) { r.alpha = 255; }},
        {"font size low", [](NoteRecord& r) { r.fontSize = 5; }, [](NoteRecord& r) { r.fontSize = 12; }},
        {"font size high", [](NoteRecord& r) { r.fontSize = 73; }, [](NoteRecord& r) { r.fontSize = 12; }},
        // Line breaks in header values are written as blanks: the value cannot add header lines.
        {"line break in a header value", [](NoteRecord& r) { r.folder = "a\r\nid=b"; },
         [](NoteRecord& r) { r.folder = "a  id=b"; }},
        {"separator smuggled into a header value",
         [](NoteRecord& r) {
             r.alarm = "x\n---\ny";
             r.fontFace = "F\r";
         },
         [](NoteRecord& r) {
             r.alarm = "x --- y";
             r.fontFace = "F ";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteRecord written = ExampleAsRead();
        c.change(written);
        NoteRecord expected = written;
        c.comesBack(expected);
        EXPECT_EQ(Parsed(SerializeNote(written)), expected);
    }
}

}  // namespace
}  // namespace dj
