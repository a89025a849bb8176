// The host window's pure rules: derived names, script literals, placement arithmetic, hit testing, theme
// and border messages, stored zoom.
#include <gtest/gtest.h>

#include <string>

#include "host/window/host_frame.h"
#include "host/window/host_names.h"
#include "host/window/host_placement.h"

namespace dj {
namespace {

// Folder and extension are cut by position: the name starts after the last backslash, slash or
// colon, and ends before the last '.' unless that '.' is its first character. "C:Relative.exe"
// shows the colon counting as a separator. An empty path yields the fixed name "WebView2Tool", so
// names derived from the tool name never end in nothing.
TEST(HostNames, ToolNameFromExecutablePath) {
    struct Case {
        const wchar_t* path;
        const wchar_t* tool;
    } cases[] = {
        {L"C:\\Program Files\\Deskjotter\\Deskjotter.exe", L"Deskjotter"},
        {L"Z:\\tmp\\copy\\Renamed.EXE", L"Renamed"},
        {L"C:\\tools\\my.notes.exe", L"my.notes"},  // cut before the last '.'
        {L"C:\\tools\\.exe", L".exe"},              // the only '.' starts the name: kept whole
        {L"C:\\tools\\noextension", L"noextension"},
        {L"D:/mixed/slashes/Tool.exe", L"Tool"},
        {L"Deskjotter.exe", L"Deskjotter"},
        {L"C:Relative.exe", L"Relative"},
        {L"", L"WebView2Tool"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolNameFromPath(c.path), c.tool) << std::wstring(c.path);
}

// These names tie a running tool to its stored data, so changing one separates an existing user
// from settings or data folder, or lets a second instance start.
TEST(HostNames, DerivedNames) {
    EXPECT_EQ(HostSettingsKey(L"Deskjotter"), L"Software\\Brindle\\Deskjotter");
    // The flag decides whether the tool name is appended after a '.'; without it the base name is
    // used as given.
    EXPECT_EQ(HostWindowClassName(L"Skipper.WebView2ToolHost", L"Deskjotter", true),
              L"Skipper.WebView2ToolHost.Deskjotter");
    EXPECT_EQ(HostWindowClassName(L"Skipper.WebView2ToolHost", L"Deskjotter", false),
              L"Skipper.WebView2ToolHost");
    // An empty base class name falls back to the default one before the tool name is appended.
    EXPECT_EQ(HostWindowClassName(L"", L"Other", true), L"Skipper.WebView2ToolHost.Other");
    EXPECT_EQ(SingleInstanceMutexName(L"Deskjotter"), L"Local\\Benchweb.Single.Deskjotter");
    // An empty configured folder gives "Benchweb\\" plus the tool name; a configured one is taken
    // whole, with no tool name added.
    EXPECT_EQ(HostDataFolderName(L"", L"Deskjotter"), L"Benchweb\\Deskjotter");
    EXPECT_EQ(HostDataFolderName(L"Mine\\Data", L"Deskjotter"), L"Mine\\Data");
}

// The expected rectangles below are worked out from these three sizes. Centring the default on the
// screen gives left (1280 - 820) / 2 = 230 and top (1024 - 560) / 2 = 232, so the right and bottom
// edges are 1050 and 792.
constexpr HostSize kDefault{820, 560};
constexpr HostSize kMinimum{720, 520};
constexpr HostSize kScreen{1280, 1024};

// Position and size are judged separately: each is used only if it was stored validly and its
// saving is switched on, else the screen centre or the default size replaces it. "size only"
// centres 1000 x 700 at (1280 - 1000) / 2 = 140 and (1024 - 700) / 2 = 162.
TEST(HostPlacement, PlanFromStoredValues) {
    struct Case {
        const char* name;
        // Field order: x, y, width, height, position valid, size valid, maximised. Width and
        // height become right and bottom edges in the plan: 100 + 900 = 1000.
        SavedPlacement saved;
        bool saveSize;
        bool savePosition;
        HostRect rect;
        // True as soon as one stored value went into the rectangle, since that value may come from
        // another monitor layout. A rectangle made of defaults alone needs no fit.
        bool fit;
        // The maximised state belongs to the size: it is dropped when the size is invalid or its
        // saving is off, even if it was stored as set.
        bool maximized;
    } cases[] = {
        {"nothing stored", {}, true, true, {230, 232, 1050, 792}, false, false},
        {"all stored", {100, 50, 900, 600, true, true, false}, true, true, {100, 50, 1000, 650}, true, false},
        {"maximised", {100, 50, 900, 600, true, true, true}, true, true, {100, 50, 1000, 650}, true, true},
        {"SaveWinPos 0: stored size, centred",
         {100, 50, 900, 600, true, true, false},
         true,
         false,
         {190, 212, 1090, 812},
         true,
         false},
        {"SaveWinSize 0: default size at the stored place",
         {100, 50, 900, 600, true, true, true},
         false,
         true,
         {100, 50, 920, 610},
         true,
         false},
        {"both off",
         {100, 50, 900, 600, true, true, true},
         false,
         false,
         {230, 232, 1050, 792},
         false,
         false},
        {"WinW 0 (size invalid): WinMax has no effect",
         {100, 50, 0, 0, true, false, true},
         true,
         true,
         {100, 50, 920, 610},
         true,
         false},
        {"size only", {0, 0, 1000, 700, false, true, false}, true, true, {140, 162, 1140, 862}, true, false},
    };
    for (const Case& c : cases) {
        const PlacementPlan plan =
            PlanInitialPlacement(c.saved, c.saveSize, c.savePosition, kDefault, kScreen);
        EXPECT_EQ(plan.rect, c.rect) << c.name;
        EXPECT_EQ(plan.fit, c.fit) << c.name;
        EXPECT_EQ(plan.startMaximized, c.maximized) << c.name;
    }
}

// Monitor layouts: the work area is the one of the monitor nearest to the rectangle (the caller asks the
// system which); the fit keeps, cuts or centres.
TEST(HostPlacement, FitToMonitorLayouts) {
    const HostRect primary{0, 0, 1920, 1040};         // 1920 x 1080 with a task bar below
    const HostRect leftMonitor{-1280, 200, 0, 1184};  // a smaller monitor left of it, lower down
    const HostRect portrait{1920, -400, 3000, 1520};  // a portrait monitor right of it, higher up
    const HostRect tiny{0, 0, 800, 600};              // a work area smaller than the window
    // The checks, as the rows show them: a width or height below the minimum gives the default
    // size, centred; a side longer than the work area is cut to it and the window centred;
    // otherwise at least 80 columns and 40 rows must lie inside the work area, or the window is
    // centred at its own size. With left 1841, 1920 - 1841 = 79 columns remain, so a 900 wide
    // window moves to (1920 - 900) / 2 = 510.
    struct Case {
        const char* name;
        HostRect rect;
        HostRect work;
        HostRect expected;
    } cases[] = {
        {"inside the primary: kept", {100, 50, 1000, 650}, primary, {100, 50, 1000, 650}},
        {"below the minimum: default size, centred", {100, 50, 700, 450}, primary, {550, 240, 1370, 800}},
        {"height below the minimum", {100, 50, 900, 519}, primary, {550, 240, 1370, 800}},
        {"exactly the minimum: kept", {100, 50, 820, 570}, primary, {100, 50, 820, 570}},
        {"empty", {100, 50, 100, 50}, primary, {550, 240, 1370, 800}},
        {"wider than the work area: cut and centred", {10, 10, 2410, 610}, primary, {0, 220, 1920, 820}},
        {"taller than the work area", {10, 10, 910, 1210}, primary, {510, 0, 1410, 1040}},
        {"on the left monitor: kept", {-1200, 300, -300, 900}, leftMonitor, {-1200, 300, -300, 900}},
        {"on the portrait monitor: kept", {2000, -300, 2900, 300}, portrait, {2000, -300, 2900, 300}},
        {"too wide for the portrait monitor", {2000, -300, 3200, 300}, portrait, {1920, 260, 3000, 860}},
        {"off every monitor, nearest left: centred there",
         {-5000, 300, -4100, 900},
         leftMonitor,
         {-1090, 392, -190, 992}},
        {"80 pixels left on the right edge: kept", {1840, 100, 2740, 700}, primary, {1840, 100, 2740, 700}},
        {"79 pixels left on the right edge: centred", {1841, 100, 2741, 700}, primary, {510, 220, 1410, 820}},
        {"80 pixels left on the left edge: kept", {-820, 100, 80, 700}, primary, {-820, 100, 80, 700}},
        {"79 pixels left on the left edge: centred", {-821, 100, 79, 700}, primary, {510, 220, 1410, 820}},
        {"40 rows left at the bottom: kept", {100, 1000, 1000, 1600}, primary, {100, 1000, 1000, 1600}},
        {"39 rows left at the bottom: centred", {100, 1001, 1000, 1601}, primary, {510, 220, 1410, 820}},
        {"40 rows left at the top: kept", {100, -560, 1000, 40}, primary, {100, -560, 1000, 40}},
        {"39 rows left at the top: centred", {100, -561, 1000, 39}, primary, {510, 220, 1410, 820}},
        {"work area smaller than the default", {100, 50, 700, 450}, tiny, {0, 20, 800, 580}},
        {"work area smaller than the window", {0, 0, 900, 700}, tiny, {0, 0, 800, 600}},
    };
    // Centring starts from the work area's own origin, which may be negative: on the left monitor
    // 900 x 600 lands at -1280 + (1280 - 900) / 2 = -1090 and 200 + (984 - 600) / 2 = 392. The
    // default size is cut as well: in the 800 x 600 area it becomes 800 x 560 at top 20.
    for (const Case& c : cases)
        EXPECT_EQ(FitToWorkArea(c.rect, kDefault, kMinimum, c.work, kScreen), c.expected) << c.name;
}

// With no work area a rectangle of sufficient size is kept wherever it lies. One below the
// minimum, here 200 x 200, becomes the default size centred on the screen size passed last.
TEST(HostPlacement, FitWithoutMonitorInformation) {
    EXPECT_EQ(FitToWorkArea({100, 50, 1000, 650}, kDefault, kMinimum, std::nullopt, kScreen),
              (HostRect{100, 50, 1000, 650}));
    EXPECT_EQ(FitToWorkArea({100, 50, 300, 250}, kDefault, kMinimum, std::nullopt, kScreen),
              (HostRect{230, 232, 1050, 792}));
}

TEST(HostPlacement, ExtremeStoredValuesStaySane) {
    const HostRect primary{0, 0, 1920, 1040};
    // The width, 4294966000, does not fit a signed 32-bit integer. The expected answer is the
    // default size, as for an invalid size, and not a cut to the work area.
    const HostRect huge{-2147483000, -2147483000, 2147483000, 2147483000};
    EXPECT_EQ(FitToWorkArea(huge, kDefault, kMinimum, primary, kScreen), (HostRect{550, 240, 1370, 800}));
    // A valid size of 1000 x 600 far off the monitor: the size survives and only the place
    // changes, to (1920 - 1000) / 2 = 460 and (1040 - 600) / 2 = 220.
    const HostRect far{2147482000, 100, 2147483000, 700};
    EXPECT_EQ(FitToWorkArea(far, kDefault, kMinimum, primary, kScreen), (HostRect{460, 220, 1460, 820}));
}

// At 96 dpi the ring takes columns 0 to 5 and 814 to 819, and rows 0 to 5 and 554 to 559. A corner
// is answered only where two sides overlap, so (5, 5) is top left but (6, 5) is top. Points beyond
// the window count for the side they passed, and a maximised window has no ring at all.
TEST(HostFrame, HitTestRing) {
    // These are the window's width and height, one past the last pixel inside.
    const int right = 820, bottom = 560;
    struct Case {
        int x, y;
        bool maximized;
        HostHit hit;
    } cases[] = {
        {0, 0, false, kHitTopLeft},
        {5, 5, false, kHitTopLeft},
        {6, 5, false, kHitTop},
        {5, 6, false, kHitLeft},
        {814, 0, false, kHitTopRight},
        {813, 0, false, kHitTop},
        {819, 5, false, kHitTopRight},
        {0, 554, false, kHitBottomLeft},
        {0, 553, false, kHitLeft},
        {819, 559, false, kHitBottomRight},
        {814, 554, false, kHitBottomRight},
        {400, 0, false, kHitTop},
        {400, 559, false, kHitBottom},
        {0, 300, false, kHitLeft},
        {819, 300, false, kHitRight},
        {6, 6, false, kHitClient},
        {813, 553, false, kHitClient},
        {400, 300, false, kHitClient},
        {0, 0, true, kHitClient},
        {819, 559, true, kHitClient},
        {400, 0, true, kHitClient},
        {-3, 300, false, kHitLeft},
        {900, 300, false, kHitRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostHitTest(c.x, c.y, right, bottom, c.maximized, 96), c.hit) << c.x << "," << c.y;
}

// The web view gets exactly the pixels for which HostHitTest answers client: 6 to 813 across and 6
// to 553 down, with right and bottom exclusive. The two functions have to change together.
TEST(HostFrame, WebViewRectLeavesTheRing) {
    EXPECT_EQ(WebViewRect(820, 560, false, 96), (HostRect{6, 6, 814, 554}));
    EXPECT_EQ(WebViewRect(820, 560, true, 96), (HostRect{0, 0, 820, 560}));
}

// The ring is 6 pixels at 100% and as wide to the eye at every scale; maximised, there is none.
TEST(HostFrame, RingFollowsTheScale) {
    // The width is 6 * dpi / 96, rounded to the nearest pixel: 120 gives 7.5 and so 8, 144 gives
    // 9. A dpi of 0 counts as 96, so the ring cannot vanish and leave nothing to resize by.
    struct Case {
        int dpi, ring;
    } cases[] = {{96, 6}, {120, 8}, {144, 9}, {192, 12}, {0, 6}};  // 7.5 rounds up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(HostRingWidth(c.dpi), c.ring);
        EXPECT_EQ(WebViewRect(1640, 1120, false, c.dpi),
                  (HostRect{c.ring, c.ring, 1640 - c.ring, 1120 - c.ring}));
        EXPECT_EQ(WebViewRect(1640, 1120, true, c.dpi), (HostRect{0, 0, 1640, 1120}));
        // Both sides of each boundary are probed: the last ring pixel and the first client pixel
        // at the left, then the first ring pixel and the last client pixel at the bottom right
        // corner.
        EXPECT_EQ(HostHitTest(c.ring - 1, 500, 1640, 1120, false, c.dpi), kHitLeft);
        EXPECT_EQ(HostHitTest(c.ring, 500, 1640, 1120, false, c.dpi), kHitClient);
        EXPECT_EQ(HostHitTest(1640 - c.ring, 1120 - c.ring, 1640, 1120, false, c.dpi), kHitBottomRight);
        EXPECT_EQ(HostHitTest(1639 - c.ring, 1119 - c.ring, 1640, 1120, false, c.dpi), kHitClient);
    }
    // Sizes scale by dpi / 96 on both sides: 720 * 1.5 = 1080 and 520 * 1.5 = 780.
    EXPECT_EQ(HostScaledSize({720, 520}, 144), (HostSize{1080, 780}));
    EXPECT_EQ(HostScaledSize({880, 660}, 120), (HostSize{1100, 825}));
}

// The prefix must match exactly, case included, or the text is no theme message and yields
// nullopt. After it only the exact word "light" selects the light colour; all else, even a
// trailing blank or nothing, means dark.
TEST(HostFrame, ThemeMessages) {
    struct Case {
        const wchar_t* text;
        std::optional<std::uint32_t> color;
    } cases[] = {
        {L"__theme:light", kHostLightTheme},
        {L"__theme:dark", kHostDarkTheme},
        {L"__theme:Light", kHostDarkTheme},
        {L"__theme:", kHostDarkTheme},
        {L"__theme:light ", kHostDarkTheme},
        {L"__theme:anything", kHostDarkTheme},
        {L"__Theme:light", std::nullopt},
        {L"theme:light", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ThemeColorOf(c.text), c.color) << std::wstring(c.text);
    // The constants hold red in the lowest byte, as a COLORREF does, so their bytes run opposite
    // to the web notation beside them.
    EXPECT_EQ(kHostLightTheme, 0xF9F5F3u);  // #F3F5F9
    EXPECT_EQ(kHostDarkTheme, 0x181514u);   // #141518
}

// A colour needs exactly six hex digits in either case, and "reset" must be lower case. The pairs
// are reversed on the way: 12, ab, 9F for red, green, blue become 0x9FAB12. All other text is
// ignored, including "#12ab9", which has six characters but not six digits.
TEST(HostFrame, BorderMessages) {
    struct Case {
        const wchar_t* text;
        BorderCommand::Kind kind;
        std::uint32_t color;
    } cases[] = {
        {L"__border:12ab9F", BorderCommand::Color, 0x9FAB12},
        {L"__border:000000", BorderCommand::Color, 0x000000},
        {L"__border:FFFFFF", BorderCommand::Color, 0xFFFFFF},
        {L"__border:reset", BorderCommand::Reset, 0},
        {L"__border:12ab9", BorderCommand::Ignore, 0},
        {L"__border:12ab9F0", BorderCommand::Ignore, 0},
        {L"__border:12ab9G", BorderCommand::Ignore, 0},
        {L"__border:#12ab9", BorderCommand::Ignore, 0},
        {L"__border:Reset", BorderCommand::Ignore, 0},
        {L"__border:", BorderCommand::Ignore, 0},
        {L"border:12ab9F", BorderCommand::Ignore, 0},
    };
    for (const Case& c : cases) {
        const BorderCommand command = BorderCommandOf(c.text);
        EXPECT_EQ(command.kind, c.kind) << std::wstring(c.text);
        // The colour has a meaning only for this kind; the zeros in the other rows are fillers.
        if (c.kind == BorderCommand::Color) {
            EXPECT_EQ(command.color, c.color) << std::wstring(c.text);
        }
    }
}

// The zoom is multiplied by 1000, rounded and held within 250 to 5000: 1.2345 gives 1234.5 and so
// 1235. A value such as 1e300 has to be limited before it becomes an integer, because that
// conversion is undefined out of range.
TEST(HostFrame, ZoomPermille) {
    struct Case {
        double zoom;
        int permille;
    } cases[] = {
        {0.2, 250},  {0.25, 250},    {0.2504, 250}, {0.5, 500},  {1.0, 1000}, {1.2345, 1235}, {1.2344, 1234},
        {1.1, 1100}, {4.9999, 5000}, {5.0, 5000},   {6.0, 5000}, {0.0, 250},  {-3.0, 250},    {1e300, 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(ZoomPermilleOf(c.zoom), c.permille) << c.zoom;
    // NaN compares false with every limit, so plain comparisons would let it through; it must end
    // at the lower bound.
    EXPECT_EQ(ZoomPermilleOf(std::numeric_limits<double>::quiet_NaN()), 250);
    EXPECT_EQ(ClampZoomPermille(0), 250);
    EXPECT_EQ(ClampZoomPermille(249), 250);
    EXPECT_EQ(ClampZoomPermille(1500), 1500);
    EXPECT_EQ(ClampZoomPermille(5001), 5000);
    // The largest DWORD must clamp to the top. Read as a signed number it would be -1 and end at
    // 250 instead.
    EXPECT_EQ(ClampZoomPermille(0xFFFFFFFFu), 5000);
}

}  // namespace
}  // namespace dj
