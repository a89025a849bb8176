#include "entry/command_line_mode.h"

#include <windows.h>

#include <string>

#include "api/api_cli_plan.h"
#include "api/api_command_line.h"
#include "api/std_output.h"
#include "entry/mode_selection.h"
#include "entry/tool_catalog.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj {

namespace {

constexpr wchar_t kOwnExeName[] = L"Deskjotter.exe";
constexpr wchar_t kHelpCaption[] = L"命令行帮助";

bool IsRealHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// Standard output when it is a console, file or pipe; else the parent's console; else none.
HANDLE ChooseOutputHandle() {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (IsRealHandle(out)) {
        const DWORD type = ::GetFileType(out);
        if (IsConsole(out) || type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return out;
    }
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (IsRealHandle(out)) return out;
    }
    return nullptr;
}

void ShowHelpBox(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), kHelpCaption, MB_OK | MB_ICONINFORMATION);
}

// A switch that is neither help nor an API request would otherwise end with exit code 2 and no word of why.
void PrintUnknownSwitch() {
    const auto args = SplitProcessCommandLine();
    const std::wstring name = args && args->size() > 1 ? (*args)[1] : std::wstring();
    WriteStd(StdStream::Error, "unknown switch " + WideToUtf8(name) + "; \"" + WideToUtf8(kOwnExeName) +
                                   " --help\" shows the manual\r\n");
}

int RunApiClientMapped() {
    const int result = RunApiCommandLine();
    if (result >= 0) return result;
    PrintUnknownSwitch();
    return 2;
}

void PrintHelp(const std::wstring& text) {
    HANDLE out = ChooseOutputHandle();
    if (out == nullptr) {
        ShowHelpBox(text);
        return;
    }
    if (IsConsole(out)) {
        DWORD written = 0;
        if (!::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            ShowHelpBox(text);
        return;
    }
    const std::string utf8 = WideToUtf8(text);
    if (utf8.empty()) {
        ShowHelpBox(text);
        return;
    }
    DWORD written = 0;
    // A reader that went away is not the printer's failure: help always ends with 0.
    ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

bool IsHelpRequest() {
    const auto args = SplitProcessCommandLine();
    return args.has_value() && ContainsHelpRequest(*args, &ApiOptionTakesValue);
}

int RunCommandLineMode() {
    if (!IsHelpRequest()) return RunApiClientMapped();
    const ToolCatalogEntry* row = FindCatalogRow(kOwnExeName);
    if (row == nullptr) return RunApiClientMapped();
    if (row->helpText == nullptr || row->helpText[0] == L'\0') return 0;
    PrintHelp(WithCrLfLineEnds(row->helpText));
    return 0;
}

}  // namespace dj
