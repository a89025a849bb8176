// The JSON form of a note, the page's answer splicing and the state object, byte for byte.
#include <gtest/gtest.h>

#include "api/json_writer.h"
#include "commands/note_json.h"
#include "commands/ui_answer_text.h"
#include "commands/ui_state_json.h"

namespace dj {
namespace {

// Pins the exact output of three writers: a note as JSON, a command result as the page's answer,
// and the state object with its counts and lists. Small helpers build the inputs, and most checks
// compare whole strings, so member order, commas and escapes all count. The state test takes its
// expected note text from the note writer itself, so the form of a note is pinned only by the note
// tests. The last test feeds the state object through the answer writer, as one result's data.
NoteRecord ExampleNote() {
    NoteRecord n;
    n.id = "20240105093011-007";
    n.body = "新便笺";
    n.x = 180;
    n.y = 140;
    n.w = 320;
    n.h = 240;
    n.created = "2024-01-05T09:30:11";
    n.modified = "2024-01-05T09:30:11";
    return n;
}

std::string NoteText(const NoteRecord& n) {
    JsonWriter writer;
    WriteNoteJson(writer, n);
    return writer.text;
}

TEST(NoteJson, TheExampleNoteByteForByte) {
    // ExampleNote leaves color, alpha, top, rollup, font and alarm unset, so this text also pins
    // the defaults of NoteRecord: changing one, such as alpha 235, fails here.
    EXPECT_EQ(
        NoteText(ExampleNote()),
        "{\"id\":\"20240105093011-007\",\"folder\":\"\",\"body\":\"新便笺\",\"color\":\"FFF2A8\",\"x\":180,"
        "\"y\":140,\"w\":320,\"h\":240,\"alpha\":235,\"top\":true,\"rollup\":false,\"fontFace\":\"\","
        "\"fontSize\":12,\"alarm\":\"\",\"created\":\"2024-01-05T09:30:11\",\"modified\":\"2024-01-05T09:30:"
        "11\"}");
}

TEST(NoteJson, AConflictCopySaysOfWhichNote) {
    NoteRecord copy = ExampleNote();
    // Only the id changes, so conflictOf must come from the id alone: the part before
    // ".sync-conflict-". It is the last member, and a plain id leaves it out altogether.
    copy.id = "20240105093011-007.sync-conflict-20270101-120500-ABCDEFG";
    const std::string text = NoteText(copy);
    EXPECT_NE(text.find("\"modified\":\"2024-01-05T09:30:11\",\"conflictOf\":\"20240105093011-007\"}"),
              std::string::npos)
        << text;
    EXPECT_EQ(NoteText(ExampleNote()).find("conflictOf"), std::string::npos);
}

TEST(NoteJson, EscapesTextsAndWritesNegativeNumbers) {
    NoteRecord n;
    n.id = "i";
    n.body = "a\"b\\c\r\nd\x01";
    n.folder = "W/x";
    n.x = -20;
    // Written as a subtraction because 2147483648 does not fit an int; this gives the lowest int
    // without a wider literal.
    n.y = -2147483647 - 1;
    n.color = 0x0000FF;  // pure red
    n.top = false;
    n.rollup = true;
    n.alarm = "2025-03-01T09:30";
    const std::string text = NoteText(n);
    EXPECT_NE(text.find("\"body\":\"a\\\"b\\\\c\\r\\nd\\u0001\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"folder\":\"W/x\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"color\":\"FF0000\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"x\":-20,\"y\":-2147483648,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"top\":false,\"rollup\":true,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"alarm\":\"2025-03-01T09:30\""), std::string::npos) << text;
}

TEST(NoteJson, ColorHexIsRedGreenBlue) {
    // Red sits in the lowest byte: 0xA8F2FF holds FF, then F2, then A8 from the low end, which is
    // written FFF2A8.
    EXPECT_EQ(ColorHex(0xA8F2FF), "FFF2A8");
    EXPECT_EQ(ColorHex(0x563412), "123456");
    EXPECT_EQ(ColorHex(0), "000000");
    EXPECT_EQ(ColorHex(0xFF000000u | 0x0A0B0C), "0C0B0A");  // a top byte never shows
}

// Sets only the data, so the tests using it rely on a new CommandResult starting with ok true.
CommandResult Ok(std::string data) {
    CommandResult r;
    r.data = std::move(data);
    return r;
}

CommandResult Failed(std::string code, std::string message) {
    CommandResult r;
    r.ok = false;
    r.code = std::move(code);
    r.message = std::move(message);
    // A marker that must not appear in an answer; whole-string comparison catches it if a failure
    // ever lets its data through.
    r.data = "{\"never\":1}";
    return r;
}

TEST(UiAnswer, SplicesDataMembersBesideOk) {
    // The outer braces are dropped and what is left follows a comma, unless nothing is left. "{ }"
    // leaves one blank, which is not nothing, so its comma stays.
    const std::pair<std::string, std::string> cases[] = {
        {"", "{\"ok\":true}"},
        {"{}", "{\"ok\":true}"},
        {" \r\n{}\n ", "{\"ok\":true}"},
        {"{\"count\":1,\"notes\":[]}", "{\"ok\":true,\"count\":1,\"notes\":[]}"},
        {"\r\n {\"a\":{\"b\":2}} \r\n", "{\"ok\":true,\"a\":{\"b\":2}}"},
        // Only blanks, CR and LF are trimmed; a tab stays and the braces are then not at the ends.
        {"\t{\"a\":1}", "{\"ok\":true,\t{\"a\":1}}"},
        {"{ }", "{\"ok\":true, }"},
    };
    for (const auto& [data, answer] : cases) {
        EXPECT_EQ(WriteUiAnswerUtf8(Ok(data)), answer) << data;
    }
}

TEST(UiAnswer, FailuresCarryCodeAndMessageButNoData) {
    EXPECT_EQ(WriteUiAnswerUtf8(Failed("not_found", "note not found")),
              "{\"ok\":false,\"errorCode\":\"not_found\",\"message\":\"note not found\"}");
    // Code and message are left out independently when empty, so a failure with neither is still a
    // complete object.
    EXPECT_EQ(WriteUiAnswerUtf8(Failed("", "")), "{\"ok\":false}");
    EXPECT_EQ(WriteUiAnswerUtf8(Failed("x", "")), "{\"ok\":false,\"errorCode\":\"x\"}");
    EXPECT_EQ(WriteUiAnswerUtf8(Failed("", "缺少")), "{\"ok\":false,\"message\":\"缺少\"}");
    EXPECT_EQ(WriteUiAnswerUtf8(Failed("bad_command", "unknown command: a\"b\\c")),
              "{\"ok\":false,\"errorCode\":\"bad_command\",\"message\":\"unknown command: a\\\"b\\\\c\"}");
}

TEST(UiState, MemberOrderByteForByte) {
    const std::vector<std::string> folders = {"Work", "家"};
    NoteRecord a = ExampleNote();
    NoteRecord b = ExampleNote();
    // A different id and body make the two lists distinguishable, so swapping notes and trash
    // would fail.
    b.id = "t1";
    b.body = "gone";
    const std::vector<NoteRecord> notes = {a};
    const std::vector<NoteRecord> trash = {b};
    UiStateInput input;
    input.managerVisible = true;
    input.hotkeyNew = false;
    input.hotkeyManager = true;
    input.hotkeyPaste = true;
    // The input holds pointers to the lists, so the vectors must outlive the write.
    input.folders = &folders;
    input.notes = &notes;
    input.trash = &trash;
    EXPECT_EQ(WriteUiStateJson(input),
              "{\"app\":\"Deskjotter\",\"version\":\"0.2.0\",\"noteCount\":1,\"trashCount\":1,"
              "\"managerVisible\":true,\"hotkeyNew\":false,\"hotkeyManager\":true,\"hotkeyPaste\":true,"
              "\"folders\":[\"Work\",\"家\"],\"notes\":[" +
                  NoteText(a) + "],\"trash\":[" + NoteText(b) + "]}");
}

TEST(UiState, WithoutStoreEverythingIsEmpty) {
    EXPECT_EQ(WriteUiStateJson(UiStateInput{}),
              "{\"app\":\"Deskjotter\",\"version\":\"0.2.0\",\"noteCount\":0,\"trashCount\":0,"
              "\"managerVisible\":false,\"hotkeyNew\":false,\"hotkeyManager\":false,\"hotkeyPaste\":false,"
              "\"folders\":[],\"notes\":[],\"trash\":[]}");
}

TEST(UiState, SplicedIntoAnAnswer) {
    const std::string state = WriteUiStateJson(UiStateInput{});
    // Dropping the state's opening brace leaves its members and closing brace, which then closes
    // the whole answer.
    EXPECT_EQ(WriteUiAnswerUtf8(Ok(state)), "{\"ok\":true," + state.substr(1));
}

}  // namespace
}  // namespace dj
