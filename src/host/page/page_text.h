#pragma once
// The page's text as the host prepares it: icon placeholders, title and cli name read from the page, the
// style sheet inlined for a page loaded as a string, the error page, and the scripts every document gets
// before its own. Pure (UTF-16 units as char16_t).
#include <cstdint>
#include <string>
#include <string_view>

namespace dj {

// Every "{{APP_ICON}}", left to right, replaced by the icon text (inserted text is not scanned again).
std::u16string ReplaceIconPlaceholders(std::u16string_view page, std::u16string_view iconText);
// "data:image/x-icon;base64," + Base64 of the icon file; empty when there are no bytes.
std::u16string IconDataUrl(std::string_view iconBytes);
// The text between the first "<title>" and the first "</title>" after it, unchanged; appTitle when either
// tag is missing or the text is empty.
std::u16string PageTitle(std::u16string_view page, std::u16string_view appTitle);
// The value of the first name="tool-cli" meta tag's content="..."; empty when a part is missing.
std::u16string PageCliName(std::u16string_view page);
// The page with <style id="__inlineAppCss">css</style> in front of its first "</head>" (or of the whole
// page).
std::u16string PageWithInlineStyle(std::u16string_view page, std::u16string_view styleSheet);
// The page shown when the executable has no page; colour as 0x00BBGGRR.
std::u16string ErrorPage(std::uint32_t themeColor);
// Six upper-case hex digits, red green blue, of a 0x00BBGGRR colour.
std::u16string ThemeColorHex(std::uint32_t color);

// A text as a script string literal: quote and backslash escaped, units outside 0x20..0x7E as \uXXXX
// (lower-case hex), so any text reaches the page exactly.
std::u16string ScriptLiteral(std::u16string_view text);

// The first document script: the two globals, then the page kit.
std::u16string ToolGlobalsScript(std::u16string_view cliName, std::u16string_view launchArgs,
                                 std::u16string_view kitScript);
// The second document script: reports "__firstFrame" once the document has loaded and two animation frames
// have passed, which is when the page has really been painted.
inline constexpr std::u16string_view kFirstFrameScript =
    u"(function(){function "
    u"p(){try{if(window.chrome&&chrome.webview)chrome.webview.postMessage('__firstFrame');"
    u"}catch(e){}}function "
    u"w(){requestAnimationFrame(function(){requestAnimationFrame(function(){setTimeout(p,0);"
    u"});});}if(document.readyState==='complete')w();else window.addEventListener('load',w);})();";

// F5, and R with Ctrl down, on a key-down or system-key-down: the page cannot be reloaded from the keyboard.
bool IsReloadKey(bool keyDown, unsigned virtualKey, bool controlDown);

}  // namespace dj
