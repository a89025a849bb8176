// The caption's context menu: colour, opacity, pin, roll-up, alarm presets, trash and close.
#include "notewindow/alarm_text.h"
#include "notewindow/note_layout.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/gdi_scopes.h"
#include "platform/menu_tracking.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

struct Preset {
    UINT id;
    const wchar_t* label;
    std::uint32_t value;
};

constexpr Preset kColours[] = {
    {kMenuYellow, L"黄色", 0xA8F2FF}, {kMenuPink, L"粉色", 0xDED6FF},   {kMenuGreen, L"绿色", 0xCEF2D6},
    {kMenuBlue, L"蓝色", 0xFFE6CE},   {kMenuPurple, L"紫色", 0xFFD6E8}, {kMenuGrey, L"灰色", 0xECECEC},
};
constexpr Preset kOpacities[] = {
    {kMenuOpaque, L"不透明", 255},
    {kMenuAlpha90, L"90%", 230},
    {kMenuAlpha78, L"78%", 200},
    {kMenuAlpha62, L"62%", 160},
};

UniqueMenu PresetMenu(const Preset* presets, size_t count) {
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu.Get()) return menu;
    for (size_t i = 0; i < count; ++i) ::AppendMenuW(menu.Get(), MF_STRING, presets[i].id, presets[i].label);
    return menu;
}

void AppendSubmenu(HMENU menu, UniqueMenu sub, const wchar_t* label) {
    if (!sub.Get()) return;
    if (::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Get()), label)) sub.Release();
}

UniqueMenu AlarmMenu() {
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu.Get()) return menu;
    ::AppendMenuW(menu.Get(), MF_STRING, kMenuAlarm15Minutes, L"15 分钟后");
    ::AppendMenuW(menu.Get(), MF_STRING, kMenuAlarm1Hour, L"1 小时后");
    ::AppendMenuW(menu.Get(), MF_STRING, kMenuAlarmTomorrow, L"明天 9:00");
    ::AppendMenuW(menu.Get(), MF_STRING, kMenuAlarmClear, L"清除闹钟");
    return menu;
}

std::wstring AlarmLabel(const NoteWindow& note) {
    const std::wstring alarm = Utf8ToWide(note.record.alarm);
    const std::u16string label = AlarmMenuLabel(std::u16string(alarm.begin(), alarm.end()));
    return std::wstring(label.begin(), label.end());
}

const Preset* FindPreset(const Preset* presets, size_t count, UINT id) {
    for (size_t i = 0; i < count; ++i) {
        if (presets[i].id == id) return &presets[i];
    }
    return nullptr;
}

}  // namespace

HMENU BuildNoteMenu(const NoteWindow& note) {
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu.Get()) return nullptr;
    HMENU m = menu.Get();
    AppendSubmenu(m, PresetMenu(kColours, std::size(kColours)), L"颜色");
    AppendSubmenu(m, PresetMenu(kOpacities, std::size(kOpacities)), L"透明度");
    ::AppendMenuW(m, MF_STRING | (note.record.top ? UINT{MF_CHECKED} : UINT{MF_UNCHECKED}), kMenuTop,
                  L"置顶");
    if (note.record.rollup) {
        ::AppendMenuW(m, MF_STRING | MF_CHECKED, kMenuRollUp, L"展开");
    } else {
        ::AppendMenuW(m, MF_STRING, kMenuRollUp, L"折叠");
    }
    ::AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendSubmenu(m, AlarmMenu(), AlarmLabel(note).c_str());
    ::AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(m, MF_STRING, kMenuTrash, L"删除到回收站");
    ::AppendMenuW(m, MF_STRING, kMenuClose, L"关闭便笺");
    return menu.Release();
}

void ShowNoteMenu(NoteWindow& note, int, int y) {
    if (y >= NoteCaptionHeight(note.scale)) return;
    UniqueMenu menu(BuildNoteMenu(note));
    if (!menu.Get()) return;
    POINT at;
    ::GetCursorPos(&at);
    const HWND window = note.window;
    ::SetForegroundWindow(window);
    const UINT id = TrackMenuForCommand(menu.Get(), at, window);
    menu = UniqueMenu();
    // The menu's modal loop keeps serving the engine's messages: a command from the API may have closed
    // this note (and freed its object) while the menu was open.
    const bool stillOpen =
        ::IsWindow(window) && ::GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&note);
    if (id && stillOpen) RunNoteMenuCommand(note, id);
}

void RunNoteMenuCommand(NoteWindow& note, UINT id) {
    if (const Preset* colour = FindPreset(kColours, std::size(kColours), id)) {
        note.record.color = colour->value;
        RefreshNoteBrushes(note);
        SaveNoteWindow(note);
        return;
    }
    if (const Preset* opacity = FindPreset(kOpacities, std::size(kOpacities), id)) {
        note.record.alpha = static_cast<int>(opacity->value);
        ApplyNoteAlpha(note);
        SaveNoteWindow(note);
        return;
    }
    switch (id) {
        case kMenuTop:
            ToggleNotePin(note);
            break;
        case kMenuRollUp:
            ToggleRollUp(note);
            break;
        case kMenuAlarm15Minutes:
            SetNoteAlarmInMinutes(note, 15);
            break;
        case kMenuAlarm1Hour:
            SetNoteAlarmInMinutes(note, 60);
            break;
        case kMenuAlarmTomorrow:
            SetNoteAlarmTomorrowMorning(note);
            break;
        case kMenuAlarmClear:
            note.record.alarm.clear();
            SaveNoteWindow(note);
            break;
        case kMenuTrash:
            TrashNoteWindow(note);
            break;  // may free note
        case kMenuClose:
            ::PostMessageW(note.window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

}  // namespace dj
