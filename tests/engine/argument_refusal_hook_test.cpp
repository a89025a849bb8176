// Values the manager page's create and update cannot have meant are refused with their form, as the API's
// are, through the native hook with the real engine: nothing is stored, no window opens or changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "notes/note_format.h"
#include "platform/text_convert.h"
#include "support/hook_fixture.h"
#include "support/test_note.h"

namespace dj::test {
namespace {

using ArgumentRefusals = HookTest;

constexpr char kColor[] = "color must be six hex digits RRGGBB, with or without a leading '#'";
constexpr char kAlarm[] =
    "alarm must be a local date and time that exist, such as YYYY-MM-DDTHH:MM (seconds may follow), or empty "
    "for no alarm";
constexpr char kX[] = "x must be a number of pixels from -32768 to 32767";
constexpr char kY[] = "y must be a number of pixels from -32768 to 32767";

// The screen's own answer, apart from the program's monitor walk: one monitor under the test display.
RECT PrimaryWorkArea() {
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

NoteRecord FileNote(const std::string& bytes) {
    NoteRecord n;
    ParseNote(bytes, n);
    return n;
}

TEST_F(ArgumentRefusals, CreateAndUpdateRefuseValuesThatCannotBeMeant) {
    const RECT area = PrimaryWorkArea();
    const long width = area.right - area.left, height = area.bottom - area.top;
    ASSERT_GT(width, 120);
    ASSERT_GT(height, 80);
    const std::string w =
        "w must be a number of pixels up to " + std::to_string(width) + ", the width of the widest work area";
    const std::string h = "h must be a number of pixels up to " + std::to_string(height) +
                          ", the height of the tallest work area";
    struct Case {
        std::wstring options;
        std::string message;
    };
    const Case cases[] = {
        {L"--color ZZZZZZ", kColor},
        {L"--color red", kColor},
        {L"--color 12345", kColor},
        {L"--alarm \"tomorrow 9am\"", kAlarm},
        {L"--alarm 2030-02-30T25:61", kAlarm},
        {L"--alarm \"2030-01-01T09:00\n---\"", kAlarm},
        {L"--w " + std::to_wstring(width + 1), w},
        {L"--h " + std::to_wstring(height + 1), h},
        {L"--w 100000 --h 100000", w},
        {L"--x 99999999999", kX},
        {L"--x -2147483648", kX},
        {L"--y 2147483647", kY},
        {L"--y 7px", kY},
    };

    WriteNoteFile(TestNote("u1", "before", {30, 40, 320, 240}));
    // Sized on a larger screen than this one.
    WriteNoteFile(
        TestNote("big", "big", {30, 40, static_cast<int>(width) + 200, static_cast<int>(height) + 100}));
    UiOk(L"--ui init");
    const std::string stored = ReadNote("u1");
    ASSERT_FALSE(stored.empty());
    for (const Case& c : cases) {
        for (const std::wstring& line :
             {L"--ui create --body x " + c.options, L"--ui update --id u1 --body x " + c.options}) {
            SCOPED_TRACE(WideToUtf8(line));
            const HookAnswer refused = Ui(line);
            EXPECT_EQ(refused.code, 2);
            EXPECT_EQ(refused.json,
                      J(R"({"ok":false,"errorCode":"bad_arguments","message":")" + c.message + R"("})"));
        }
    }
    EXPECT_EQ(UiOk(L"--ui status").Get("noteCount").AsInt(), 2) << "a refused create stores nothing";
    EXPECT_EQ(OpenWindowCount(), 2);
    EXPECT_EQ(ReadNote("u1"), stored) << "a refused update changes nothing";

    // The bounds themselves are places and sizes a note can have.
    const Json largest =
        UiOk(L"--ui create --body largest --x -32768 --y 32767 --w " + std::to_wstring(width) + L" --h " +
             std::to_wstring(height) + L" --alarm 2028-02-29T23:59:00");
    EXPECT_EQ(largest.Get("note").Get("w").AsInt(), width);
    EXPECT_EQ(largest.Get("note").Get("h").AsInt(), height);
    EXPECT_EQ(largest.Get("note").Get("x").AsInt(), -32768);
    EXPECT_EQ(largest.Get("note").Get("alarm").AsString(), "2028-02-29T23:59:00");
    const NoteRecord saved = FileNote(ReadNote(largest.Get("id").AsString()));
    EXPECT_EQ(saved.w, width);
    EXPECT_EQ(saved.h, height);

    // The editor sends every field back: a note larger than this screen keeps its size, and can be edited.
    const Json big = UiOk(L"--ui get --id big").Get("note");
    const std::wstring size =
        L" --w " + std::to_wstring(big.Get("w").AsInt()) + L" --h " + std::to_wstring(big.Get("h").AsInt());
    EXPECT_EQ(UiOk(L"--ui update --id big --body edited" + size).Get("note").Get("w").AsInt(), width + 200);
    EXPECT_EQ(Ui(L"--ui update --id big --body edited --w " + std::to_wstring(width + 201)).code, 2);
}

}  // namespace
}  // namespace dj::test
