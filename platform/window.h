#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace ticker {

/// Twips per pixel: a window's place and size are held in twips, a fixed 15 to the
/// logical pixel whatever the display's resolution.
inline constexpr std::int32_t kTwipsPerPixel = 15;

/// `pixels` of a screen in twips, to the nearest twip. `scale` is how many of the screen's pixels
/// make one logical pixel there: 1 where the platform counts logical pixels itself, the screen's
/// dots per inch over 96 where it counts the screen's own (1.5 at 144 dots per inch).
inline std::int32_t twipsOfScreenPixels(std::int32_t pixels, double scale) {
    return static_cast<std::int32_t>(std::lround(pixels * kTwipsPerPixel / scale));
}

/// `twips` in the pixels of a screen of `scale` (as above), to the nearest pixel. A twip is
/// smaller than a pixel at every scale up to 15, so an edge taken from the screen in twips comes
/// back as the very pixel it was: a window placed by the edges of a work area lands on them.
inline std::int32_t screenPixelsOfTwips(std::int32_t twips, double scale) {
    return static_cast<std::int32_t>(std::lround(twips * scale / kTwipsPerPixel));
}

/// The bar window's state as the program reads and sets it. The numbers are names only:
/// nothing stores them or hands them to a system.
enum class WindowState : std::int16_t { Normal = 0, Minimised = 1, Maximised = 2 };

/// The pointer the program asks for over the window's own surface (where no element lies):
/// the arrow, or the four-headed arrow while the bar may be dragged. The program never asks
/// for `Custom` there (its hand shows over the elements that ask for it); a view shows the
/// arrow for it. The numbers are names only.
enum class MousePointer : std::int16_t { Default = 0, SizeAll = 15, Custom = 99 };

/// The buttons and shift keys that `BarEvents` reports, each a bit: a press's or a release's
/// `button` is the one button that went down or up, a move's the buttons held, and `shift`
/// the shift keys held, added up. The program tests the bits: the left button clicks an
/// element, Shift+Ctrl+Alt with F1 forces breaking news.
namespace mouse_button {
inline constexpr std::int16_t Left = 1;
inline constexpr std::int16_t Right = 2;
inline constexpr std::int16_t Middle = 4;
} // namespace mouse_button
namespace shift_mask {
inline constexpr std::int16_t Shift = 1;
inline constexpr std::int16_t Ctrl = 2;
inline constexpr std::int16_t Alt = 4;
} // namespace shift_mask

/// The keys the bar window reports to the program: only the one it reads, F1 (with
/// Shift+Ctrl+Alt it forces breaking news, `BarControls::Form_KeyUp`). Numbered as the Windows
/// virtual-key codes, which the Win32 view gets as they are.
namespace key_code {
inline constexpr std::int16_t F1 = 112;
} // namespace key_code

/// What the bar window reports to the program. Positions are in the bar's inner
/// pixels; every call comes on the user-interface thread.
class BarEvents {
  public:
    virtual ~BarEvents() = default;
    virtual void mouseDown(double x, double y, std::int16_t button, std::int16_t shift) = 0;
    virtual void mouseUp(double x, double y, std::int16_t button, std::int16_t shift) = 0;
    virtual void mouseMove(double x, double y, std::int16_t button, std::int16_t shift) = 0;
    virtual void keyUp(std::int16_t keyCode, std::int16_t shift) = 0;
    /// The system (window manager, session end) asks the window to close.
    virtual void systemClose() = 0;
    /// The desktop changed under the window: its work area, the screens present, a screen's
    /// size or resolution (also the window's own screen's, when the window moved to another
    /// one). Several changes close together may come as one call, and a call may come when
    /// nothing the program reads has changed after all. Never while one of the program's
    /// handlers runs: a change then is reported once that handler is over. A listener that
    /// does not place the window needs nothing here.
    virtual void desktopChanged() {}
};

/// Anything that can own a message box and be put into the always-on-top group.
class WindowBase {
  public:
    virtual ~WindowBase() = default;
    WindowBase() = default;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    /// Joins (true) or leaves (false) the always-on-top group of windows, keeping
    /// the window's position and size.
    virtual void setTopMost(bool on) = 0;
};

/// The ticker bar's top-level window: frameless, its geometry in twips (15 to the logical pixel
/// of the screen it is on), painting the bar's control model.
class BarWindow : public WindowBase {
  public:
    virtual std::int32_t left() const = 0;
    virtual std::int32_t top() const = 0;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    /// Moves and sizes the window in twips; the platform rounds each edge to whole pixels of the
    /// window's screen (`screenPixelsOfTwips`), so that a window given the edges of a work area
    /// lies exactly on them.
    virtual void move(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) = 0;

    virtual WindowState windowState() const = 0;
    virtual void setWindowState(WindowState state) = 0;

    virtual std::string caption() const = 0;
    /// The title the system lists the window under; bytes of the system code page.
    virtual void setCaption(const std::string& caption) = 0;

    /// Pointer over the window's own surface (no element under the mouse).
    virtual void setMousePointer(MousePointer pointer) = 0;

    /// The bar's control model changed: repaint when the event loop is next idle.
    virtual void modelChanged() = 0;

    /// Shows the window for the first time.
    virtual void show() = 0;

    /// Gives up the mouse capture of the press and lets the user move the window
    /// with the mouse, as by its title bar. Returns once the button is released,
    /// with the window at its new place; timers and sockets are served meanwhile.
    virtual void runMoveLoop() = 0;
};

} // namespace ticker
