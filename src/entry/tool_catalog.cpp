#include "entry/tool_catalog.h"

#include "platform/ascii_case.h"

namespace dj {

namespace {
bool ContinuesWithExtension(std::wstring_view rest) {
    return rest.size() >= 2 && rest[0] == L'.' && (rest[1] == L'e' || rest[1] == L'E');
}
}  // namespace

bool CatalogNamesMatch(std::wstring_view a, std::wstring_view b) {
    size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    if (i == a.size() && i == b.size()) return true;
    return i == a.size() ? ContinuesWithExtension(b.substr(i)) : ContinuesWithExtension(a.substr(i));
}

std::wstring_view BaseName(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

const ToolCatalogEntry* FindCatalogRow(std::wstring_view exeName) {
    const std::wstring_view base = BaseName(exeName);
    int count = 0;
    const ToolCatalogEntry* rows = GetToolCatalog(&count);
    for (int i = 0; i < count; ++i) {
        const ToolCatalogEntry& row = rows[i];
        if (row.displayName != nullptr && CatalogNamesMatch(base, row.displayName)) return &row;
        if (row.exeName != nullptr && CatalogNamesMatch(base, row.exeName)) return &row;
    }
    return nullptr;
}

std::wstring WithCrLfLineEnds(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16 + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out.push_back(L'\r');
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace dj
