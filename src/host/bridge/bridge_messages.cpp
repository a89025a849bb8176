#include "host/bridge/bridge_messages.h"

#include "host/bridge/bridge_fields.h"
#include "platform/ascii_case.h"
#include "platform/json_escape.h"

namespace dj {

namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void Text(std::u16string& out, std::u16string_view name, std::u16string_view value) {
    out += u'"';
    out += name;
    out += u"\":\"";
    AppendEscapedText(out, value);
    out += u'"';
}

void Bool(std::u16string& out, std::u16string_view name, bool value) {
    out += u'"';
    out += name;
    out += u"\":";
    out += value ? u"true" : u"false";
}

void Int(std::u16string& out, std::u16string_view name, long long value) {
    out += u'"';
    out += name;
    out += u"\":";
    const std::string digits = std::to_string(value);
    out.append(digits.begin(), digits.end());
}

void List(std::u16string& out, std::u16string_view name, const std::vector<std::u16string>& values) {
    out += u'"';
    out += name;
    out += u"\":[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += u',';
        out += u'"';
        AppendEscapedText(out, values[i]);
        out += u'"';
    }
    out += u']';
}

std::u16string Open(std::u16string_view type) {
    std::u16string out = u"{";
    Text(out, u"type", type);
    return out;
}

}  // namespace

PageMessageKind ClassifyPageMessage(std::u16string_view text) {
    if (StartsWith(text, u"__theme:")) return PageMessageKind::Theme;
    if (StartsWith(text, u"__border:")) return PageMessageKind::Border;
    if (text == u"__firstFrame") return PageMessageKind::FirstFrame;
    for (std::u16string_view word : {u"drag", u"min", u"max", u"close", u"close-ready", u"close-cancel"}) {
        if (text == word) return PageMessageKind::WindowControl;
    }
    const std::u16string type = ReadTextField(text, u"type");
    static const std::pair<std::u16string_view, PageMessageKind> kTypes[] = {
        {u"run", PageMessageKind::Run},
        {u"cancel", PageMessageKind::Cancel},
        {u"pick", PageMessageKind::Pick},
        {u"openPath", PageMessageKind::OpenPath},
        {u"openUrl", PageMessageKind::OpenUrl},
        {u"mapFolder", PageMessageKind::MapFolder},
        {u"clipboard", PageMessageKind::Clipboard},
        {u"winpref", PageMessageKind::Winpref},
        {u"relaunchAdmin", PageMessageKind::RelaunchAdmin},
    };
    for (const auto& [name, kind] : kTypes) {
        if (type == name) return kind;
    }
    return PageMessageKind::Other;
}

void AppendEscapedText(std::u16string& out, std::u16string_view text) {
    // Every unit reaches the page as it was: control characters too, as escapes the page's JSON reader and
    // the bridge's own field reader both understand.
    static constexpr JsonEscapeOptions kBridge{.shortForms = JsonShortForms::LineAndTab};
    AppendJsonEscaped(out, text, kBridge);
}

std::u16string RunResultMessage(std::u16string_view id, int code, std::u16string_view out, bool canceled,
                                bool timeout) {
    std::u16string m = Open(u"result");
    m.reserve(out.size() + id.size() + 64);
    m += u',';
    Text(m, u"id", id);
    m += u',';
    Int(m, u"code", code);
    m += u',';
    Text(m, u"out", out);
    if (canceled) m += u",\"canceled\":true";
    if (timeout) m += u",\"timeout\":true";
    m += u'}';
    return m;
}

std::u16string MapFolderSuccessMessage(std::u16string_view id, std::u16string_view host,
                                       std::u16string_view baseUrl) {
    std::u16string m = Open(u"result");
    m += u',';
    Text(m, u"id", id);
    m += u",\"ok\":true,";
    Text(m, u"host", host);
    m += u',';
    Text(m, u"baseUrl", baseUrl);
    return m + u'}';
}

std::u16string MapFolderFailureMessage(std::u16string_view id, std::u16string_view message) {
    std::u16string m = Open(u"result");
    m += u',';
    Text(m, u"id", id);
    m += u",\"ok\":false,";
    Text(m, u"message", message);
    return m + u'}';
}

std::u16string PickMessage(std::u16string_view id, bool cancel, const std::vector<std::u16string>& paths) {
    std::u16string m = Open(u"pick");
    m += u',';
    Text(m, u"id", id);
    m += u',';
    Bool(m, u"cancel", cancel);
    m += u',';
    Text(m, u"path", paths.empty() ? std::u16string_view() : std::u16string_view(paths.front()));
    m += u',';
    List(m, u"paths", paths);
    return m + u'}';
}

std::u16string ClipboardMessage(std::u16string_view id, bool ok, std::u16string_view text) {
    std::u16string m = Open(u"clipboard");
    m += u',';
    Text(m, u"id", id);
    m += u',';
    Bool(m, u"ok", ok);
    m += u',';
    Text(m, u"text", text);
    return m + u'}';
}

std::u16string ActionMessage(std::u16string_view id, bool ok) {
    std::u16string m = Open(u"action");
    m += u',';
    Text(m, u"id", id);
    m += u',';
    Bool(m, u"ok", ok);
    return m + u'}';
}

std::u16string WinprefMessage(std::u16string_view id, bool saveSize, bool savePos) {
    std::u16string m = Open(u"action");
    m += u',';
    Text(m, u"id", id);
    m += u",\"ok\":true,";
    Bool(m, u"saveSize", saveSize);
    m += u',';
    Bool(m, u"savePos", savePos);
    return m + u'}';
}

std::u16string RelaunchAdminMessage(bool ok) {
    return ActionMessage(u"relaunchAdmin", ok);
}

std::u16string DropMessage(const std::vector<std::u16string>& paths) {
    std::u16string m = Open(u"drop");
    m += u',';
    List(m, u"paths", paths);
    return m + u'}';
}

std::u16string LaunchMessage(std::u16string_view args) {
    std::u16string m = Open(u"launch");
    m += u',';
    Text(m, u"args", args);
    return m + u'}';
}

bool IsWebUrl(std::u16string_view url) {
    auto startsNoCase = [&](std::u16string_view scheme) {
        return AsciiEqualsIgnoreCase(url.substr(0, scheme.size()), scheme);
    };
    return startsNoCase(u"http://") || startsNoCase(u"https://");
}

std::vector<FileType> FileTypesFromFilter(std::u16string_view filter) {
    std::vector<FileType> types;
    if (!filter.empty()) {
        if (filter.find(u'|') == std::u16string_view::npos) {
            types.emplace_back(u"匹配的文件 (" + std::u16string(filter) + u")", std::u16string(filter));
        } else {
            std::vector<std::u16string_view> parts;
            size_t start = 0;
            for (;;) {
                const size_t bar = filter.find(u'|', start);
                parts.push_back(filter.substr(start, bar == std::u16string_view::npos ? bar : bar - start));
                if (bar == std::u16string_view::npos) break;
                start = bar + 1;
            }
            for (size_t i = 0; i + 1 < parts.size(); i += 2) {
                if (parts[i + 1].empty()) continue;
                types.emplace_back(std::u16string(parts[i].empty() ? parts[i + 1] : parts[i]),
                                   std::u16string(parts[i + 1]));
            }
        }
    }
    types.emplace_back(u"所有文件 (*.*)", u"*.*");
    return types;
}

}  // namespace dj
