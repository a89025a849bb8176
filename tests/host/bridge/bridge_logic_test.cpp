// The bridge's pure rules: message recognition, the field reader, escaping and every answer's wire form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_messages.h"

namespace dj {
namespace {

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buf[12];
            snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

struct TextCase {
    const char* name;
    std::u16string text;
    std::u16string key;
    std::u16string expected;
};

TEST(BridgeFieldReader, TextFields) {
    const TextCase cases[] = {
        {"plain", u"{\"type\":\"run\",\"id\":\"h1\"}", u"id", u"h1"},
        {"absent", u"{\"type\":\"run\"}", u"id", u""},
        {"blank after colon is no match", u"{\"id\": \"h1\"}", u"id", u""},
        {"first occurrence wins", u"{\"id\":\"a\",\"id\":\"b\"}", u"id", u"a"},
        {"nested member counts", u"{\"x\":{\"id\":\"in\"}}", u"id", u"in"},
        {"key is case-sensitive", u"{\"ID\":\"x\"}", u"id", u""},
        {"escaped quote", u"{\"a\":\"say \\\"hi\\\"\"}", u"a", u"say \"hi\""},
        {"escaped backslash before quote ends", u"{\"a\":\"c:\\\\\",\"b\":1}", u"a", u"c:\\"},
        {"n r t", u"{\"a\":\"1\\n2\\r3\\t4\"}", u"a", u"1\n2\r3\t4"},
        {"unicode escape", u"{\"a\":\"\\u4f60\\u597D\"}", u"a", u"你好"},
        {"unicode escape partly hex", u"{\"a\":\"\\u4gzzX\"}", u"a", std::u16string(1, char16_t(4)) + u"X"},
        {"unicode escape not hex", u"{\"a\":\"\\uzzzzX\"}", u"a", std::u16string(1, char16_t(0)) + u"X"},
        {"unicode escape cut at end", u"{\"a\":\"\\u4f", u"a", u"O"},
        {"other escape keeps the character", u"{\"a\":\"\\/\\x\"}", u"a", u"/x"},
        {"unterminated runs to end", u"{\"a\":\"open", u"a", u"open"},
        {"backslash at very end", u"{\"a\":\"x\\", u"a", u"x"},
        {"non-ASCII copied", u"{\"a\":\"中文\"}", u"a", u"中文"},
        {"empty value", u"{\"a\":\"\"}", u"a", u""},
        {"number is not text", u"{\"a\":5}", u"a", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(ReadTextField(c.text, c.key)), Narrow(c.expected)) << c.name;
}

struct BoolCase {
    const char* name;
    std::u16string text;
    bool fallback;
    bool expected;
};

TEST(BridgeFieldReader, BooleanFields) {
    const BoolCase cases[] = {
        {"true", u"{\"b\":true}", false, true},
        {"false", u"{\"b\":false}", true, false},
        {"blanks and tabs skipped", u"{\"b\": \t true}", false, true},
        {"prefix counts", u"{\"b\":trueish}", false, true},
        {"string is not a boolean", u"{\"b\":\"true\"}", false, false},
        {"capital", u"{\"b\":True}", true, true},
        {"absent", u"{}", true, true},
        {"number", u"{\"b\":1}", false, false},
        {"newline not skipped", u"{\"b\":\ntrue}", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadBoolField(c.text, u"b", c.fallback), c.expected) << c.name;
}

struct IntCase {
    const char* name;
    std::u16string text;
    std::int64_t expected;
};

TEST(BridgeFieldReader, IntegerFields) {
    constexpr std::int64_t kFallback = 77;
    const IntCase cases[] = {
        {"zero", u"{\"n\":0}", 0},
        {"positive", u"{\"n\":200}", 200},
        {"negative", u"{\"n\":-5}", -5},
        {"blanks", u"{\"n\":  12}", 12},
        {"stops at non-digit", u"{\"n\":12.5}", 12},
        {"minus alone", u"{\"n\":-}", kFallback},
        {"plus sign", u"{\"n\":+3}", kFallback},
        {"string", u"{\"n\":\"3\"}", kFallback},
        {"absent", u"{}", kFallback},
        {"64-bit", u"{\"n\":86400000000}", 86400000000LL},
        {"max", u"{\"n\":9223372036854775807}", std::numeric_limits<std::int64_t>::max()},
        {"min", u"{\"n\":-9223372036854775808}", std::numeric_limits<std::int64_t>::min()},
        {"saturates high", u"{\"n\":99999999999999999999999}", std::numeric_limits<std::int64_t>::max()},
        {"saturates low", u"{\"n\":-99999999999999999999999}", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadIntField(c.text, u"n", kFallback), c.expected) << c.name;
}

struct KindCase {
    std::u16string text;
    PageMessageKind kind;
};

TEST(BridgeMessages, RecognitionOrder) {
    const KindCase cases[] = {
        {u"__theme:light", PageMessageKind::Theme},
        {u"__theme:light ", PageMessageKind::Theme},
        {u"__border:reset", PageMessageKind::Border},
        {u"__firstFrame", PageMessageKind::FirstFrame},
        {u"__firstFrame ", PageMessageKind::Other},
        {u"drag", PageMessageKind::WindowControl},
        {u"close-cancel", PageMessageKind::WindowControl},
        {u"Drag", PageMessageKind::Other},
        {u"{\"type\":\"run\",\"id\":\"1\"}", PageMessageKind::Run},
        {u"{\"type\":\"Run\",\"id\":\"1\"}", PageMessageKind::Other},
        {u"{\"type\":\"cancel\"}", PageMessageKind::Cancel},
        {u"{\"type\":\"pick\"}", PageMessageKind::Pick},
        {u"{\"path\":\"x\",\"type\":\"openPath\"}", PageMessageKind::OpenPath},
        {u"{\"url\":\"x\",\"type\":\"openUrl\"}", PageMessageKind::OpenUrl},
        {u"{\"type\":\"mapFolder\"}", PageMessageKind::MapFolder},
        {u"{\"op\":\"read\",\"type\":\"clipboard\"}", PageMessageKind::Clipboard},
        {u"{\"type\":\"winpref\"}", PageMessageKind::Winpref},
        {u"{\"type\":\"relaunchAdmin\"}", PageMessageKind::RelaunchAdmin},
        {u"{\"type\":\"dropFiles\"}", PageMessageKind::Other},
        {u"{\"type\": \"run\"}", PageMessageKind::Other},
        {u"", PageMessageKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyPageMessage(c.text), c.kind) << Narrow(c.text);
}

TEST(BridgeMessages, EscapingOfTextValues) {
    std::u16string out;
    AppendEscapedText(out, std::u16string(u"a\tb\"c\\d\ne\rf") + char16_t(1) + char16_t(0) + char16_t(0x1F) +
                               u"中/\x7f\u2028");
    EXPECT_EQ(out, u"a\\tb\\\"c\\\\d\\ne\\rf\\u0001\\u0000\\u001F中/\x7f\u2028");
}

// Whatever a text holds, the page gets it back unchanged: every UTF-16 unit, control characters and lone
// surrogates included, read back out of each answer that carries a text. No control character stands in
// the message itself, as JSON wants.
TEST(BridgeMessages, EveryUnitReachesThePageUnchanged) {
    std::u16string every;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) every += static_cast<char16_t>(unit);
    const struct {
        std::u16string message;
        std::u16string_view key;
    } answers[] = {
        {RunResultMessage(u"r", 0, every, false, false), u"out"},
        {ClipboardMessage(u"c", true, every), u"text"},
        {LaunchMessage(every), u"args"},
        {MapFolderFailureMessage(u"m", every), u"message"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(Narrow(std::u16string(answer.key)));
        EXPECT_EQ(ReadTextField(answer.message, answer.key), every);
        EXPECT_EQ(
            std::count_if(answer.message.begin(), answer.message.end(), [](char16_t c) { return c < 0x20; }),
            0);
    }
}

struct WireCase {
    const char* name;
    std::u16string message;
    std::u16string expected;
};

TEST(BridgeMessages, WireForms) {
    const WireCase cases[] = {
        {"run result", RunResultMessage(u"h3", 0, u"ok", false, false),
         u"{\"type\":\"result\",\"id\":\"h3\",\"code\":0,\"out\":\"ok\"}"},
        {"cancelled", RunResultMessage(u"h8", -2, u"已取消", true, false),
         u"{\"type\":\"result\",\"id\":\"h8\",\"code\":-2,\"out\":\"已取消\",\"canceled\":true}"},
        {"timed out", RunResultMessage(u"h9", -3, u"执行超时", false, true),
         u"{\"type\":\"result\",\"id\":\"h9\",\"code\":-3,\"out\":\"执行超时\",\"timeout\":true}"},
        {"escaped output",
         RunResultMessage(u"q\"", 2, std::u16string(u"a\tb\"c") + char16_t(1), false, false),
         u"{\"type\":\"result\",\"id\":\"q\\\"\",\"code\":2,\"out\":\"a\\tb\\\"c\\u0001\"}"},
        {"map ok", MapFolderSuccessMessage(u"m1", u"media.local", u"https://media.local/1/"),
         u"{\"type\":\"result\",\"id\":\"m1\",\"ok\":true,\"host\":\"media.local\",\"baseUrl\":\"https://"
         u"media.local/1/\"}"},
        {"map failed", MapFolderFailureMessage(u"m2", u"路径为空"),
         u"{\"type\":\"result\",\"id\":\"m2\",\"ok\":false,\"message\":\"路径为空\"}"},
        {"pick", PickMessage(u"p", false, {u"C:\\a.txt", u"C:\\b \"x\".txt"}),
         u"{\"type\":\"pick\",\"id\":\"p\",\"cancel\":false,\"path\":\"C:\\\\a.txt\",\"paths\":[\"C:\\\\a."
         u"txt\",\"C:\\\\b \\\"x\\\".txt\"]}"},
        {"pick cancelled", PickMessage(u"p", true, {}),
         u"{\"type\":\"pick\",\"id\":\"p\",\"cancel\":true,\"path\":\"\",\"paths\":[]}"},
        {"clipboard", ClipboardMessage(u"c", true, u"x\ny"),
         u"{\"type\":\"clipboard\",\"id\":\"c\",\"ok\":true,\"text\":\"x\\ny\"}"},
        {"action", ActionMessage(u"o", false), u"{\"type\":\"action\",\"id\":\"o\",\"ok\":false}"},
        {"winpref", WinprefMessage(u"w", false, true),
         u"{\"type\":\"action\",\"id\":\"w\",\"ok\":true,\"saveSize\":false,\"savePos\":true}"},
        {"relaunch", RelaunchAdminMessage(true),
         u"{\"type\":\"action\",\"id\":\"relaunchAdmin\",\"ok\":true}"},
        {"drop none", DropMessage({}), u"{\"type\":\"drop\",\"paths\":[]}"},
        {"drop", DropMessage({u"C:\\x", u"D:\\y"}),
         u"{\"type\":\"drop\",\"paths\":[\"C:\\\\x\",\"D:\\\\y\"]}"},
        {"launch", LaunchMessage(u"--x \"a\\b\" 中"),
         u"{\"type\":\"launch\",\"args\":\"--x \\\"a\\\\b\\\" 中\"}"},
        {"empty id", ActionMessage(u"", true), u"{\"type\":\"action\",\"id\":\"\",\"ok\":true}"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(c.message), Narrow(c.expected)) << c.name;
}

TEST(BridgeMessages, OnlyWebUrlsAreOpened) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"http://example.com", true},
        {u"https://x", true},
        {u"HTTPS://X", true},
        {u"HtTp://x", true},
        {u"ftp://x", false},
        {u"mailto:a@b", false},
        {u"file:///C:/x", false},
        {u"javascript:alert(1)", false},
        {u"http:/x", false},
        {u"https:", false},
        {u"", false},
        {u" https://x", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(IsWebUrl(url), ok) << Narrow(url);
}

struct FilterCase {
    const char* name;
    std::u16string filter;
    std::vector<FileType> expected;
};

TEST(BridgeMessages, FileTypesFromFilter) {
    const FileType all{u"所有文件 (*.*)", u"*.*"};
    const FilterCase cases[] = {
        {"empty", u"", {all}},
        {"plain pattern", u"*.txt;*.md", {{u"匹配的文件 (*.txt;*.md)", u"*.txt;*.md"}, all}},
        {"pairs",
         u"Text|*.txt|Pictures|*.png;*.jpg",
         {{u"Text", u"*.txt"}, {u"Pictures", u"*.png;*.jpg"}, all}},
        {"empty pattern skipped", u"Text|*.txt|None|", {{u"Text", u"*.txt"}, all}},
        {"odd part ignored", u"Text|*.txt|Lonely", {{u"Text", u"*.txt"}, all}},
        {"empty name takes pattern", u"|*.log", {{u"*.log", u"*.log"}, all}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileTypesFromFilter(c.filter), c.expected) << c.name;
}

}  // namespace
}  // namespace dj
