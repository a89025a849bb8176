#include "host/page/page_text.h"

#include "platform/ascii_case.h"
#include "platform/base64.h"
#include "platform/json_escape.h"

namespace dj {

namespace {
constexpr std::u16string_view kIconPlaceholder = u"{{APP_ICON}}";

void AppendAscii(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}
}  // namespace

std::u16string ReplaceIconPlaceholders(std::u16string_view page, std::u16string_view iconText) {
    std::u16string out;
    out.reserve(page.size());
    size_t from = 0;
    for (;;) {
        const size_t at = page.find(kIconPlaceholder, from);
        if (at == std::u16string_view::npos) break;
        out.append(page.substr(from, at - from));
        out.append(iconText);
        from = at + kIconPlaceholder.size();
    }
    out.append(page.substr(from));
    return out;
}

std::u16string IconDataUrl(std::string_view iconBytes) {
    if (iconBytes.empty()) return {};
    std::u16string out = u"data:image/x-icon;base64,";
    AppendAscii(out, EncodeBase64(iconBytes));
    return out;
}

std::u16string PageTitle(std::u16string_view page, std::u16string_view appTitle) {
    const size_t open = page.find(u"<title>");
    if (open != std::u16string_view::npos) {
        const size_t start = open + 7;
        const size_t close = page.find(u"</title>", start);
        if (close != std::u16string_view::npos && close > start)
            return std::u16string(page.substr(start, close - start));
    }
    return std::u16string(appTitle);
}

std::u16string PageCliName(std::u16string_view page) {
    const size_t name = page.find(u"name=\"tool-cli\"");
    if (name == std::u16string_view::npos) return {};
    const size_t content = page.find(u"content=\"", name);
    if (content == std::u16string_view::npos) return {};
    const size_t start = content + 9;
    const size_t end = page.find(u'"', start);
    if (end == std::u16string_view::npos) return {};
    return std::u16string(page.substr(start, end - start));
}

std::u16string PageWithInlineStyle(std::u16string_view page, std::u16string_view styleSheet) {
    std::u16string block = u"<style id=\"__inlineAppCss\">";
    block += styleSheet;
    block += u"</style>";
    const size_t head = page.find(u"</head>");
    std::u16string out;
    out.reserve(page.size() + block.size());
    if (head == std::u16string_view::npos) {
        out = block;
        out += page;
    } else {
        out.append(page.substr(0, head));
        out += block;
        out.append(page.substr(head));
    }
    return out;
}

std::u16string ThemeColorHex(std::uint32_t color) {
    const unsigned channels[] = {color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF};
    std::u16string out;
    for (unsigned c : channels) AppendHex(out, c, 2);
    return out;
}

std::u16string ErrorPage(std::uint32_t themeColor) {
    return u"<body style='background:#" + ThemeColorHex(themeColor) +
           u";color:#eee;font:14px sans-serif;display:flex;align-items:center;justify-content:center'>"
           u"<工具>.html 资源缺失（RCDATA 100）</body>";
}

std::u16string ScriptLiteral(std::u16string_view text) {
    static constexpr JsonEscapeOptions kScript{
        .hexCase = HexCase::Lower, .shortForms = JsonShortForms::None, .asciiOnly = true};
    std::u16string out;
    AppendJsonQuoted(out, text, kScript);
    return out;
}

std::u16string ToolGlobalsScript(std::u16string_view cliName, std::u16string_view launchArgs,
                                 std::u16string_view kitScript) {
    std::u16string out = u"window.__toolExeName=" + ScriptLiteral(cliName) + u";window.__toolLaunchArgs=" +
                         ScriptLiteral(launchArgs) + u";";
    out += kitScript;
    return out;
}

bool IsReloadKey(bool keyDown, unsigned virtualKey, bool controlDown) {
    constexpr unsigned kF5 = 0x74;
    return keyDown && (virtualKey == kF5 || (virtualKey == 'R' && controlDown));
}

}  // namespace dj
