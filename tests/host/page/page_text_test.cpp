// Page preparation rules as tables: placeholders, title, cli name, inlined style sheet, error page,
// script literals, the document scripts and the reload keys.
#include <gtest/gtest.h>

#include <string>

#include "host/page/page_text.h"

namespace dj {
namespace {

constexpr std::u16string_view kAppTitle = u"Benchkit 工具";

struct TitleCase {
    const char* name;
    std::u16string page;
    std::u16string title;
};

TEST(PagePrepText, WindowTitle) {
    const TitleCase cases[] = {
        {"title", u"<head><title>Deskjotter · 便笺管理器</title></head>", u"Deskjotter · 便笺管理器"},
        {"no title", u"<head></head><body>x</body>", std::u16string(kAppTitle)},
        {"empty title", u"<title></title>", std::u16string(kAppTitle)},
        {"unclosed title", u"<title>abc", std::u16string(kAppTitle)},
        {"not trimmed nor decoded", u"<title> a &amp; b </title>", u" a &amp; b "},
        {"first title counts", u"<title>one</title><title>two</title>", u"one"},
        {"upper-case tag is not found", u"<TITLE>x</TITLE>", std::u16string(kAppTitle)},
    };
    for (const auto& c : cases) EXPECT_EQ(PageTitle(c.page, kAppTitle), c.title) << c.name;
}

TEST(PagePrepText, CliName) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"<meta name=\"tool-cli\" content=\"Deskjotter.exe\">", u"Deskjotter.exe"},
        {u"<meta content=\"x\" name=\"tool-cli\">", u""},  // content before the name is not looked at
        {u"<meta name=\"tool-cli\" data-x=\"1\" content=\"a b.exe\">", u"a b.exe"},
        {u"<head></head>", u""},
        {u"<meta name=\"tool-cli\">", u""},
        {u"<meta name=\"tool-cli\" content=\"open", u""},
        {u"<meta name=\"tool-cli\" content=\"\">", u""},
    };
    for (const auto& [page, cli] : cases) EXPECT_EQ(PageCliName(page), cli);
}

TEST(PagePrepText, IconPlaceholders) {
    const std::u16string icon = IconDataUrl(std::string("\x00\x00\x01\x00", 4));
    EXPECT_EQ(icon, u"data:image/x-icon;base64,AAABAA==");
    EXPECT_EQ(IconDataUrl(""), u"");
    EXPECT_EQ(IconDataUrl("ab"), u"data:image/x-icon;base64,YWI=");
    EXPECT_EQ(IconDataUrl("abc"), u"data:image/x-icon;base64,YWJj");
    EXPECT_EQ(IconDataUrl("\xfb\xff"), u"data:image/x-icon;base64,+/8=");
    const std::u16string page = u"<link href=\"{{APP_ICON}}\"><img src=\"{{APP_ICON}}\">";
    EXPECT_EQ(ReplaceIconPlaceholders(page, icon),
              u"<link href=\"" + icon + u"\"><img src=\"" + icon + u"\">");
    EXPECT_EQ(ReplaceIconPlaceholders(page, u""), u"<link href=\"\"><img src=\"\">");
    // Inserted text is not scanned again.
    EXPECT_EQ(ReplaceIconPlaceholders(u"{{APP_ICON}}", u"{{APP_ICON}}"), u"{{APP_ICON}}");
    EXPECT_EQ(ReplaceIconPlaceholders(u"{{APP_ICON}{{APP_ICON}}}", u"I"), u"{{APP_ICON}I}");
}

TEST(PagePrepText, InlineStyleSheet) {
    EXPECT_EQ(PageWithInlineStyle(u"<html><head><title>t</title></head><body></body></html>", u"b{c:d}"),
              u"<html><head><title>t</title><style "
              u"id=\"__inlineAppCss\">b{c:d}</style></head><body></body></html>");
    EXPECT_EQ(PageWithInlineStyle(u"<body>x</body>", u"s"),
              u"<style id=\"__inlineAppCss\">s</style><body>x</body>");
    EXPECT_EQ(PageWithInlineStyle(u"</head></head>", u""),
              u"<style id=\"__inlineAppCss\"></style></head></head>");
}

TEST(PagePrepText, ErrorPageAndColours) {
    EXPECT_EQ(ThemeColorHex(0x181514), u"141518");
    EXPECT_EQ(ThemeColorHex(0xF9F5F3), u"F3F5F9");
    EXPECT_EQ(
        ErrorPage(0x181514),
        u"<body style='background:#141518;color:#eee;font:14px sans-serif;display:flex;align-items:center;"
        u"justify-content:center'><工具>.html 资源缺失（RCDATA 100）</body>");
}

TEST(PagePrepText, ScriptLiteralsCarryAnyText) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u"\"\""},
        {u"plain text", u"\"plain text\""},
        {u"a\"b\\c", u"\"a\\\"b\\\\c\""},
        {u"中文", u"\"\\u4e2d\\u6587\""},
        {u"\n\x7f~", u"\"\\u000a\\u007f~\""},
        {u"</script>", u"\"</script>\""},
    };
    for (const auto& [text, literal] : cases) EXPECT_EQ(ScriptLiteral(text), literal);
    EXPECT_EQ(ToolGlobalsScript(u"Deskjotter.exe", u"--x \"y\"", u"KIT();"),
              u"window.__toolExeName=\"Deskjotter.exe\";window.__toolLaunchArgs=\"--x \\\"y\\\"\";KIT();");
}

TEST(PagePrepText, FirstFrameScriptIsExact) {
    EXPECT_EQ(
        std::u16string(kFirstFrameScript),
        u"(function(){function p(){try{if(window.chrome&&chrome.webview)chrome.webview.postMessage("
        u"'__firstFrame');}catch(e){}}function w(){requestAnimationFrame(function(){requestAnimationFrame("
        u"function(){setTimeout(p,0);});});}if(document.readyState==='complete')w();else "
        u"window.addEventListener('load',w);})();");
}

TEST(PagePrepText, ReloadKeys) {
    struct Case {
        bool down;
        unsigned vk;
        bool ctrl;
        bool reload;
    } cases[] = {
        {true, 0x74, false, true},  {true, 0x74, true, true},   {false, 0x74, false, false},
        {true, 'R', true, true},    {true, 'R', false, false},  {true, 'T', true, false},
        {true, 0x73, false, false}, {true, 0x75, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsReloadKey(c.down, c.vk, c.ctrl), c.reload) << c.vk << c.ctrl;
}

}  // namespace
}  // namespace dj
