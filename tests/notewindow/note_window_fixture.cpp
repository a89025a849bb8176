#include "note_window_fixture.h"

#include "notes/note_format.h"
#include "support/test_note.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

int g_notices = 0;
// The notice the windows are told to post, standing in for the engine's.
constexpr UINT kNoticeMessage = WM_APP + 60;

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNoticeMessage) {
        ++g_notices;
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateNoticeWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = NoticeProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DjTestEngineNotices";
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                             nullptr);
}

Capture FromDc(HDC source, int width, int height, bool paintNote, const NoteWindow* note) {
    Capture capture;
    capture.width = width;
    capture.height = height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    if (paintNote) {
        RECT client{0, 0, width, height};
        PaintNoteWindow(*note, memory, client);
    } else {
        ::BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    }
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    capture.bgra.assign(pixels, pixels + static_cast<size_t>(width * height));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return capture;
}

}  // namespace

std::uint32_t Capture::At(int x, int y) const {
    const std::uint32_t p = bgra.at(static_cast<size_t>(y * width + x));
    // DIB pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

Capture CaptureWindow(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
    RECT client;
    ::GetClientRect(window, &client);
    HDC dc = ::GetDC(window);
    Capture capture = FromDc(dc, client.right, client.bottom, false, nullptr);
    ::ReleaseDC(window, dc);
    return capture;
}

Capture PaintIntoMemory(const NoteWindow& note) {
    RECT client;
    ::GetClientRect(note.window, &client);
    HDC screen = ::GetDC(nullptr);
    Capture capture = FromDc(screen, client.right, client.bottom, true, &note);
    ::ReleaseDC(nullptr, screen);
    return capture;
}

void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void NoteWindowTest::SetUp() {
    store_ = std::make_unique<NoteStore>(folder_.Path());
    ASSERT_TRUE(store_->PrepareFolders());
    engine_ = CreateNoticeWindow();
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(RegisterNoteWindowClass(::GetModuleHandleW(nullptr), {engine_, kNoticeMessage}));
    g_notices = 0;
}

void NoteWindowTest::TearDown() {
    std::vector<HWND> windows;
    for (NoteWindow* note : OpenNoteWindows()) windows.push_back(note->window);
    for (HWND window : windows) ::DestroyWindow(window);
    EXPECT_TRUE(OpenNoteWindows().empty());
    RegisterNoteWindowClass(::GetModuleHandleW(nullptr), {});
    ::DestroyWindow(engine_);
}

NoteRecord NoteWindowTest::Sample(const std::string& id, const std::string& body) {
    return TestNote(id, body, {100, 120, 300, 200});
}

NoteWindow* NoteWindowTest::Open(const NoteRecord& record) {
    NoteWindow* note = OpenNoteWindow(store_.get(), record);
    EXPECT_NE(note, nullptr);
    if (note) ::UpdateWindow(note->window);
    return note;
}

NoteRecord NoteWindowTest::Stored(const std::string& id) const {
    NoteRecord record;
    const std::string bytes =
        ReadFileBytes(store_->NotesFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note");
    if (bytes.empty()) return record;
    ParseNote(bytes, record);
    return record;
}

bool NoteWindowTest::InNotes(const std::string& id) const {
    const std::wstring path = store_->NotesFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note";
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool NoteWindowTest::InTrash(const std::string& id) const {
    const std::wstring path = store_->TrashFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note";
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int NoteWindowTest::TakeNotices() {
    PumpMessages();
    return std::exchange(g_notices, 0);
}

void NoteWindowTest::ForgetFile(const std::string& id) {
    const std::wstring path = store_->NotesFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note";
    ::DeleteFileW(path.c_str());
}

}  // namespace dj::test
