#pragma once
// Scoped owners for the device contexts, selections and menus the note windows, the tray menu, the splash
// and the host's frame use, so that every path out of a paint or a menu gives back what it took.
#include <windows.h>

#include <utility>

namespace dj {

// BeginPaint .. EndPaint.
class PaintScope {
  public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = ::BeginPaint(window_, &paint_); }
    ~PaintScope() { ::EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return dc_; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
};

// GetDC .. ReleaseDC, remembering the window the DC must go back to.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Dc() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// SelectObject, restored on the way out. A null object selects nothing.
class SelectScope {
  public:
    SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectScope() {
        // HGDI_ERROR, spelled without the sign-changing conversion inside the system's macro.
        const auto failed = reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1));
        if (old_ && old_ != failed) ::SelectObject(dc_, old_);
    }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// A menu destroyed with its submenus when the owner goes.
class UniqueMenu {
  public:
    UniqueMenu() = default;
    explicit UniqueMenu(HMENU menu) : menu_(menu) {}
    ~UniqueMenu() {
        if (menu_) ::DestroyMenu(menu_);
    }
    UniqueMenu(UniqueMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}
    UniqueMenu& operator=(UniqueMenu&& other) noexcept {
        if (this != &other) {
            if (menu_) ::DestroyMenu(menu_);
            menu_ = std::exchange(other.menu_, nullptr);
        }
        return *this;
    }
    UniqueMenu(const UniqueMenu&) = delete;
    UniqueMenu& operator=(const UniqueMenu&) = delete;
    HMENU Get() const { return menu_; }
    // Hands the menu to a parent menu, which destroys it from then on.
    HMENU Release() { return std::exchange(menu_, nullptr); }

  private:
    HMENU menu_ = nullptr;
};

}  // namespace dj
