#pragma once

#include "platform/handler_gate.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_bar_accessible.h"
#include "platform/win32/win32_window_handle.h"
#include "platform/window.h"
#include "window/bar_accessibility.h"
#include "window/bar_model.h"
#include "window/bar_painter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ticker {

/// The shift mask that `BarEvents` reports with a key or a mouse event (`shift_mask`) for the
/// keyboard as it is now: Shift 1, Ctrl 2, Alt 4, added up.
std::int16_t shiftState();

/// The button mask that `BarEvents` reports with a mouse event (`mouse_button`) for the MK_
/// flags of a mouse message: left 1, right 2, middle 4, added up for several.
std::int16_t mouseButtons(WPARAM keys);

/// The ticker bar on screen: a frameless pop-up window with a taskbar button (so that a
/// minimised bar can be restored), painting the bar's control model through the bar's painter
/// (window/bar_painter.h) on double-buffered GDI, reporting mouse, key and close events to
/// the program. Of the keys it reports the one the program reads: F1 (`key_code::F1`) on its
/// release, with the shift mask.
///
/// `BarWindow` geometry is in twips, 15 to the logical pixel of the screen the window is on: the
/// window turns them into that screen's pixels by its scale (`windowScale`), each edge to the
/// nearest pixel, so that a bar given the edges of a work area lies exactly on them at any
/// scaling. It paints the model at the screen's resolution, in fonts of that resolution and with
/// the double-size pictures above 96 dots per inch. The program is aware of each screen's
/// resolution: moved to a screen of another scaling (WM_DPICHANGED), the window takes the size
/// the system proposes for it there and paints itself afresh at the new scale.
///
/// Screen readers find the bar's parts as `Win32BarAccessible` presents them, and press them.
///
/// The window paints whenever Windows asks, also while one of the program's handlers waits (a
/// download). A close request (the taskbar's Close, Alt+F4, the session's end) that reaches it
/// while a handler runs waits for the `HandlerGate` and is reported right after that handler.
///
/// It follows the desktop: a new work area (WM_SETTINGCHANGE with SPI_SETWORKAREA), a new
/// screen size or set of screens (WM_DISPLAYCHANGE) and a new scaling of its screen
/// (WM_DPICHANGED) are reported as `BarEvents::desktopChanged`, those that come together as one
/// report, through the handler gate as a close request is.
class Win32BarWindow final : public BarWindow,
                             public Win32WindowHandle,
                             private GatedCaller,
                             private AccessibleBar {
  public:
    /// A hidden window titled "Vornic Desktop Ticker", with the program's icon.
    Win32BarWindow();
    ~Win32BarWindow() override;
    Win32BarWindow(const Win32BarWindow&) = delete;
    Win32BarWindow& operator=(const Win32BarWindow&) = delete;

    /// Paints `model` from now on and reports to `events`; both outlive the window.
    void attach(const BarModel& model, BarEvents& events);

    /// Joins or leaves the always-on-top group, keeping place and size.
    void setTopMost(bool on) override;
    std::int32_t left() const override;
    std::int32_t top() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    /// Each edge is rounded to whole pixels of the screen the window lands on, by that screen's
    /// scale; a window is at least 1 pixel each way. A minimised window keeps the place and size
    /// for when it is restored.
    void move(std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height) override;
    WindowState windowState() const override;
    /// Minimised minimises; normal restores a minimised or maximised window to its place and
    /// size, also one that was maximised before it was minimised.
    void setWindowState(WindowState state) override;
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
    void setMousePointer(MousePointer pointer) override;
    /// Repaints what changed since the last call, and brings the pointer, the tool-tip and
    /// what assistive technology sees up to date.
    void modelChanged() override;
    void show() override;
    /// Moves the window with the mouse (following the pointer from the press) until every
    /// button is up; Escape puts it back where it was. Returns at once when no button is
    /// held. Its own message loop serves timers and sockets meanwhile.
    void runMoveLoop() override;

    HWND hwnd() const override { return hwnd_; }

    /// The tool-tip of the element at (x, y), logical pixels; empty for none.
    std::string toolTipAt(double x, double y) const;
    /// The pointer shown at (x, y), logical pixels.
    HCURSOR cursorAt(double x, double y) const;
    /// The model revision the window last painted.
    std::uint64_t paintedRevision() const { return paintedRevision_; }
    /// The screen's pixels to the logical pixel that the window paints at now.
    double scale() const { return scale_; }

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void paint();
    /// Paints the bar where it meets `dirty` (the screen's pixels of the client area).
    void paintModel(HDC dc, const RECT& dirty);
    /// Asks for a repaint of what changed since the last request (`BarRepaints`).
    void invalidateChanged();
    void mouseButton(UINT message, WPARAM wParam, LPARAM lParam);
    void refreshCursor();
    void refreshToolTip();
    void retryKeptCall() override;
    void requestClose();
    /// The rectangle of the screen's pixels that `left`, `top`, `width` and `height` (twips) give
    /// at `scale`, edge by edge.
    static RECT pixelRect(std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height, double scale);
    /// Paints at `scale` from now on.
    void rescale(double scale);
    /// A change of the desktop: reported once the messages that came with it are handled.
    void noteDesktopChange();

    // What the bar's object for screen readers asks of the window.
    const BarModel* barModel() const override { return model_; }
    RECT screenRectOf(const Element& e) const override;
    BarPoint barPointAt(POINT screen) const override;
    void clickElement(ElementId id) override;
    bool dragging() const override { return moving_; }

    /// The mouse's place over the window in logical pixels; nothing when it is elsewhere.
    std::optional<POINT> mouseInWindow() const;
    RECT screenRect(const Element& e) const;

    HWND hwnd_ = nullptr;
    HWND toolTip_ = nullptr;
    double scale_ = 1.0;
    const BarModel* model_ = nullptr;
    BarEvents* events_ = nullptr;
    std::uint64_t paintedRevision_ = 0;
    BarRepaints repaints_;
    MousePointer surfacePointer_ = MousePointer::Default;
    /// The element whose tool-tip the tool-tip control shows, and its text.
    std::optional<ElementId> tipElement_;
    std::wstring tipText_;
    bool tracking_ = false;
    /// Buttons held (MK_ flags) as the last mouse message said.
    WPARAM buttonsHeld_ = 0;
    POINT pressScreen_{};
    bool moving_ = false;
    /// What screen readers see of the bar; made last, gone first.
    Win32BarAccessible accessible_{*this};
    /// Set while `move` places the window: the place it gives is already the new screen's.
    bool placing_ = false;
    /// The reports of the desktop's changes, through the handler gate.
    GatedReport desktopReports_;
    bool desktopChangeNoted_ = false;
};

} // namespace ticker
