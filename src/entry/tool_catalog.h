#pragma once
// The suite's tool catalog: the row that describes this program, with its manual.
#include <string>
#include <string_view>

namespace dj {

struct ToolCommandTemplate {
    const wchar_t* name;
    const wchar_t* arguments;  // placeholders "{1}", "{2}" are filled by the caller
    const wchar_t* description;
    int riskGrade;  // 0 harmless, 1 changes data, 2 destroys data
};

struct ToolCatalogEntry {
    const wchar_t* exeName;
    const wchar_t* displayName;
    const wchar_t* category;
    const wchar_t* summary;
    const wchar_t* helpText;  // lines separated by LF only
    const ToolCommandTemplate* templates;
    int templateCount;
};

// The process-wide catalog; rowCount receives the number of rows when given.
const ToolCatalogEntry* GetToolCatalog(int* rowCount = nullptr);

// Names match when equal with ASCII letters folded, or when one ends where the other goes on with ".e"
// (any case), so "Deskjotter" matches "Deskjotter.exe".
bool CatalogNamesMatch(std::wstring_view a, std::wstring_view b);

// The first row whose display name, then exe name, matches the base name of exeName; null when none does.
const ToolCatalogEntry* FindCatalogRow(std::wstring_view exeName);

// The part after the last '\' or '/'.
std::wstring_view BaseName(std::wstring_view path);

// Every LF not directly preceded by CR gets one; existing CR LF pairs stay as they are.
std::wstring WithCrLfLineEnds(std::wstring_view text);

}  // namespace dj
