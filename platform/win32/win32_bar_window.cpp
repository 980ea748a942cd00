#include "platform/win32/win32_bar_window.h"

#include "platform/product.h"
#include "platform/win32/win32_bar_canvas.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_view_support.h"
#include "window/bar_accessibility.h"
#include "window/bar_painter.h"
#include "window/bar_pointer.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ticker {

namespace {

constexpr wchar_t kWindowClass[] = L"VornicTickerBar";
/// The tool-tip control's one tool: the element under the mouse.
constexpr UINT_PTR kToolId = 1;
/// Posted to the window when the desktop changed: the report follows the messages that came
/// with the change.
constexpr UINT kDesktopChangedMessage = WM_APP + 1;
constexpr double kLayoutDpi = 96.0;

} // namespace

std::int16_t shiftState() {
    std::int16_t shift = 0;
    if (::GetKeyState(VK_SHIFT) < 0) {
        shift |= shift_mask::Shift;
    }
    if (::GetKeyState(VK_CONTROL) < 0) {
        shift |= shift_mask::Ctrl;
    }
    if (::GetKeyState(VK_MENU) < 0) {
        shift |= shift_mask::Alt;
    }
    return shift;
}

std::int16_t mouseButtons(WPARAM keys) {
    std::int16_t code = 0;
    if (keys & MK_LBUTTON) {
        code |= mouse_button::Left;
    }
    if (keys & MK_RBUTTON) {
        code |= mouse_button::Right;
    }
    if (keys & MK_MBUTTON) {
        code |= mouse_button::Middle;
    }
    return code;
}

Win32BarWindow::Win32BarWindow()
    : GatedCaller(win32RunSoon()), scale_(displayScale()), desktopReports_(win32RunSoon(), [this] {
          if (events_) {
              events_->desktopChanged();
          }
      }) {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32BarWindow::windowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = programIcon(::GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = programIcon(::GetSystemMetrics(SM_CXSMICON));
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass); // fails harmlessly when registered already

    // A pop-up without a frame; the minimise box and the system menu let the taskbar's
    // button minimise, restore and close it.
    hwnd_ = ::CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, wideText(kAppTitle).c_str(),
                              WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0, 0, 1, 1,
                              nullptr, nullptr, module, this);
    // Made on the primary screen: its scale until the window goes elsewhere.
    scale_ = windowScale(hwnd_);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The bar is seldom the active window; its tool-tips show all the same. The control has
    // no owner: Wine puts a window that owns an always-on-top pop-up right below that pop-up,
    // outside the always-on-top group, and the bar could never join the group. The tool's
    // notifications go to the tool's window, the bar, all the same.
    toolTip_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, nullptr);
    if (toolTip_) {
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = kToolId;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

Win32BarWindow::~Win32BarWindow() {
    if (toolTip_) {
        ::DestroyWindow(toolTip_);
    }
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void Win32BarWindow::attach(const BarModel& model, BarEvents& events) {
    model_ = &model;
    events_ = &events;
    paintedRevision_ = 0;
    repaints_.reset();
    invalidateChanged();
    accessible_.modelChanged();
    refreshToolTip();
    refreshCursor();
}

void Win32BarWindow::setTopMost(bool on) {
    ::SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

/// Where a minimised window will be restored, in screen pixels. Its placement counts from
/// the work area's corner, not the screen's.
RECT restoredRect(HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(hwnd, &placement);
    RECT r = placement.rcNormalPosition;
    RECT work{};
    if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        ::OffsetRect(&r, work.left, work.top);
    }
    return r;
}

RECT windowRect(HWND hwnd) {
    if (::IsIconic(hwnd)) {
        return restoredRect(hwnd);
    }
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

} // namespace

// The window's edges in twips, each from its own pixel: a width is the difference of two
// edges, so that the edges a window was given come back as they were.
std::int32_t Win32BarWindow::left() const {
    return twipsOfScreenPixels(windowRect(hwnd_).left, scale_);
}
std::int32_t Win32BarWindow::top() const {
    return twipsOfScreenPixels(windowRect(hwnd_).top, scale_);
}
std::int32_t Win32BarWindow::width() const {
    const RECT r = windowRect(hwnd_);
    return twipsOfScreenPixels(r.right, scale_) - twipsOfScreenPixels(r.left, scale_);
}
std::int32_t Win32BarWindow::height() const {
    const RECT r = windowRect(hwnd_);
    return twipsOfScreenPixels(r.bottom, scale_) - twipsOfScreenPixels(r.top, scale_);
}

RECT Win32BarWindow::pixelRect(std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height, double scale) {
    const LONG x = screenPixelsOfTwips(left, scale);
    const LONG y = screenPixelsOfTwips(top, scale);
    // 64 bits: an edge far out plus a size must not wrap round.
    const auto edge = [scale](std::int64_t twips) {
        return screenPixelsOfTwips(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(twips, INT32_MIN, INT32_MAX)),
            scale);
    };
    const LONG right = std::max<LONG>(edge(std::int64_t{left} + width), x + 1);
    const LONG bottom = std::max<LONG>(edge(std::int64_t{top} + height), y + 1);
    return RECT{x, y, right, bottom};
}

void Win32BarWindow::move(std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height) {
    // Twips of the screen the window lands on: where the place lies on a screen of another
    // scaling, it is that screen's twips.
    RECT place = pixelRect(left, top, width, height, scale_);
    const double there = monitorScale(::MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST));
    if (there != scale_) {
        place = pixelRect(left, top, width, height, there);
    }
    const int x = place.left;
    const int y = place.top;
    const int w = place.right - place.left;
    const int h = place.bottom - place.top;
    if (::IsIconic(hwnd_)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ::GetWindowPlacement(hwnd_, &placement);
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        placement.rcNormalPosition =
            RECT{x - work.left, y - work.top, x - work.left + w, y - work.top + h};
        placement.showCmd = SW_SHOWMINNOACTIVE;
        ::SetWindowPlacement(hwnd_, &placement);
        return;
    }
    placing_ = true;
    ::SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    placing_ = false;
    // On another screen now, the window paints at that screen's scale (where the system said
    // nothing of it).
    if (const double now = windowScale(hwnd_); now != scale_) {
        rescale(now);
    }
}

void Win32BarWindow::rescale(double scale) {
    scale_ = scale;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    refreshToolTip();
    refreshCursor();
}

void Win32BarWindow::noteDesktopChange() {
    if (desktopChangeNoted_) {
        return;
    }
    desktopChangeNoted_ = ::PostMessageW(hwnd_, kDesktopChangedMessage, 0, 0) != FALSE;
}

WindowState Win32BarWindow::windowState() const {
    if (::IsIconic(hwnd_)) {
        return WindowState::Minimised;
    }
    if (::IsZoomed(hwnd_)) {
        return WindowState::Maximised;
    }
    return WindowState::Normal;
}

void Win32BarWindow::setWindowState(WindowState state) {
    switch (state) {
    case WindowState::Minimised:
        ::ShowWindow(hwnd_, SW_MINIMIZE);
        break;
    case WindowState::Maximised:
        ::ShowWindow(hwnd_, SW_MAXIMIZE);
        break;
    case WindowState::Normal:
        if (::IsIconic(hwnd_) || ::IsZoomed(hwnd_)) {
            ::ShowWindow(hwnd_, SW_RESTORE);
        }
        // A window minimised from maximised is restored to maximised: once more to normal.
        if (::IsZoomed(hwnd_)) {
            ::ShowWindow(hwnd_, SW_RESTORE);
        }
        break;
    }
}

std::string Win32BarWindow::caption() const {
    const int length = ::GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return programText(text);
}

void Win32BarWindow::setCaption(const std::string& caption) {
    ::SetWindowTextW(hwnd_, wideText(caption).c_str());
}

void Win32BarWindow::setMousePointer(MousePointer pointer) {
    surfacePointer_ = pointer;
    refreshCursor();
}

void Win32BarWindow::modelChanged() {
    if (!model_) {
        return;
    }
    invalidateChanged();
    accessible_.modelChanged();
    refreshToolTip();
    refreshCursor();
}

void Win32BarWindow::show() {
    ::ShowWindow(hwnd_, SW_SHOW);
    ::UpdateWindow(hwnd_);
}

RECT Win32BarWindow::screenRect(const Element& e) const {
    return RECT{screenPixels(e.left, scale_), screenPixels(e.top, scale_),
                screenPixels(e.left + e.width, scale_), screenPixels(e.top + e.height, scale_)};
}

void Win32BarWindow::invalidateChanged() {
    if (!model_) {
        return;
    }
    const Repaint repaint = repaints_.request(*model_);
    if (repaint.everything) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    for (const PixelBox& box : repaint.region) {
        RECT r = screenPixelsOf(box, scale_);
        if (scale_ != 1.0) {
            // The labels are laid out in the fonts of 96 dots per inch; at another resolution
            // a line's glyphs may end further right or left than its box says, by more than
            // the painter's spare pixels: the changed rows are painted again across the bar.
            r.left = client.left;
            r.right = client.right;
        }
        ::InvalidateRect(hwnd_, &r, FALSE);
    }
}

void Win32BarWindow::paint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(hwnd_, &ps);
    const RECT& dirty = ps.rcPaint;
    const int w = dirty.right - dirty.left;
    const int h = dirty.bottom - dirty.top;
    if (w > 0 && h > 0) {
        // Drawn off screen first, then shown at once: the wipe never flickers.
        HDC buffer = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ oldBitmap = ::SelectObject(buffer, bitmap);
        ::SetViewportOrgEx(buffer, -dirty.left, -dirty.top, nullptr);
        paintModel(buffer, dirty);
        ::SetViewportOrgEx(buffer, 0, 0, nullptr);
        ::BitBlt(screen, dirty.left, dirty.top, w, h, buffer, 0, 0, SRCCOPY);
        ::SelectObject(buffer, oldBitmap);
        ::DeleteObject(bitmap);
        ::DeleteDC(buffer);
    }
    ::EndPaint(hwnd_, &ps);
}

void Win32BarWindow::paintModel(HDC dc, const RECT& dirty) {
    Win32BarCanvas canvas(dc, scale_);
    if (!model_) {
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        canvas.fillRect(BarRect{0, 0, client.right / scale_, client.bottom / scale_},
                        kDescriptionColour);
        return;
    }
    paintBar(*model_, canvas, {logicalPixelsOf(dirty, scale_)});
    paintedRevision_ = model_->revision();
}

std::optional<POINT> Win32BarWindow::mouseInWindow() const {
    POINT p{};
    if (!::GetCursorPos(&p) || ::WindowFromPoint(p) != hwnd_) {
        return std::nullopt;
    }
    ::ScreenToClient(hwnd_, &p);
    return p;
}

std::string Win32BarWindow::toolTipAt(double x, double y) const {
    return model_ ? ticker::toolTipAt(*model_, x, y) : std::string();
}

HCURSOR Win32BarWindow::cursorAt(double x, double y) const {
    const PointerShape shape =
        model_ ? pointerAt(*model_, surfacePointer_, x, y) : surfacePointer(surfacePointer_);
    switch (shape) {
    case PointerShape::Hand:
        return handPointer(pictureScale(scale_));
    case PointerShape::SizeAll:
        return ::LoadCursorW(nullptr, IDC_SIZEALL);
    case PointerShape::Arrow:
        break;
    }
    return ::LoadCursorW(nullptr, IDC_ARROW);
}

void Win32BarWindow::refreshCursor() {
    if (moving_) {
        return;
    }
    if (const auto p = mouseInWindow()) {
        ::SetCursor(cursorAt(p->x / scale_, p->y / scale_));
    }
}

void Win32BarWindow::refreshToolTip() {
    if (!toolTip_ || !model_) {
        return;
    }
    std::optional<ElementId> hit;
    if (const auto p = mouseInWindow()) {
        hit = toolTipElementAt(*model_, p->x / scale_, p->y / scale_);
    }
    const std::wstring text = hit ? wideText((*model_)[*hit].toolTip) : std::wstring();
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd_;
    tool.uId = kToolId;
    // The tool is the element under the mouse: leaving it for another one shows that one's
    // tip afresh, and the surface between them has none.
    tool.rect = hit ? screenRect((*model_)[*hit]) : RECT{};
    if (hit == tipElement_ && text == tipText_) {
        RECT now{};
        TOOLINFOW current = tool;
        current.lpszText = nullptr;
        if (::SendMessageW(toolTip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&current))) {
            now = current.rect;
        }
        if (::EqualRect(&now, &tool.rect)) {
            return;
        }
    } else {
        ::SendMessageW(toolTip_, TTM_POP, 0, 0);
    }
    tipElement_ = hit;
    tipText_ = text;
    ::SendMessageW(toolTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

RECT Win32BarWindow::screenRectOf(const Element& e) const {
    RECT r = screenRect(e);
    ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

BarPoint Win32BarWindow::barPointAt(POINT screen) const {
    ::ScreenToClient(hwnd_, &screen);
    return BarPoint{screen.x / scale_, screen.y / scale_};
}

void Win32BarWindow::clickElement(ElementId id) {
    if (!model_ || !events_) {
        return;
    }
    const std::optional<BarPoint> point = pressPoint(*model_, id);
    if (!point) {
        return;
    }
    events_->mouseDown(point->x, point->y, mouse_button::Left, 0);
    events_->mouseUp(point->x, point->y, mouse_button::Left, 0);
}

void Win32BarWindow::mouseButton(UINT message, WPARAM wParam, LPARAM lParam) {
    buttonsHeld_ = wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    const double x = GET_X_LPARAM(lParam) / scale_;
    const double y = GET_Y_LPARAM(lParam) / scale_;
    std::int16_t button = 0;
    bool down = false;
    switch (message) {
    case WM_LBUTTONDOWN:
        down = true;
        [[fallthrough]];
    case WM_LBUTTONUP:
        button = mouse_button::Left;
        break;
    case WM_RBUTTONDOWN:
        down = true;
        [[fallthrough]];
    case WM_RBUTTONUP:
        button = mouse_button::Right;
        break;
    case WM_MBUTTONDOWN:
        down = true;
        [[fallthrough]];
    case WM_MBUTTONUP:
        button = mouse_button::Middle;
        break;
    default:
        return;
    }
    if (down) {
        // The release comes here wherever the pointer is by then, as a title bar's would.
        ::SetCapture(hwnd_);
        pressScreen_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(hwnd_, &pressScreen_);
    } else if (buttonsHeld_ == 0 && ::GetCapture() == hwnd_) {
        ::ReleaseCapture();
    }
    if (!events_) {
        return;
    }
    if (down) {
        events_->mouseDown(x, y, button, shiftState());
    } else {
        events_->mouseUp(x, y, button, shiftState());
    }
}

void Win32BarWindow::runMoveLoop() {
    const bool held = buttonsHeld_ != 0 || ::GetKeyState(VK_LBUTTON) < 0;
    if (moving_ || !held) {
        return;
    }
    moving_ = true;
    const RECT start = windowRect(hwnd_);
    ::SetCapture(hwnd_);
    const auto moveTo = [this](int x, int y) {
        ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    MSG msg;
    while (moving_ && ::GetCapture() == hwnd_) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                ::PostQuitMessage(static_cast<int>(msg.wParam)); // for the outer loop
            }
            break;
        }
        if (msg.hwnd == hwnd_) {
            const WPARAM buttons = msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
            switch (msg.message) {
            case WM_MOUSEMOVE:
                // The message's own screen position: the window moves under the pointer.
                moveTo(start.left + msg.pt.x - pressScreen_.x,
                       start.top + msg.pt.y - pressScreen_.y);
                if (buttons == 0) {
                    moving_ = false; // the release went elsewhere
                }
                continue;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MBUTTONUP:
                buttonsHeld_ = buttons;
                if (buttons == 0) {
                    moving_ = false;
                }
                continue;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                buttonsHeld_ = buttons;
                continue;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) {
                    moveTo(start.left, start.top);
                    moving_ = false;
                    continue;
                }
                break;
            default:
                break;
            }
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    moving_ = false;
    buttonsHeld_ = 0;
    if (::GetCapture() == hwnd_) {
        ::ReleaseCapture();
    }
    refreshCursor();
    accessible_.dragEnded();
}

void Win32BarWindow::requestClose() {
    if (!events_) {
        ::DestroyWindow(hwnd_);
        return;
    }
    // The program ends the process itself; the window never closes on its own.
    if (mayCall()) {
        events_->systemClose();
    }
}

void Win32BarWindow::retryKeptCall() {
    if (events_ && mayCall()) {
        events_->systemClose();
    }
}

LRESULT CALLBACK Win32BarWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* window = static_cast<Win32BarWindow*>(create->lpCreateParams);
        window->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32BarWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->handleMessage(message, wParam, lParam);
}

LRESULT Win32BarWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
        paint();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        mouseButton(message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
            tracking_ = ::TrackMouseEvent(&track) != FALSE;
        }
        buttonsHeld_ = wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
        if (events_) {
            events_->mouseMove(GET_X_LPARAM(lParam) / scale_, GET_Y_LPARAM(lParam) / scale_,
                               mouseButtons(wParam), shiftState());
        }
        refreshToolTip();
        refreshCursor();
        return 0;
    case WM_MOUSELEAVE:
        tracking_ = false;
        refreshToolTip();
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd_) {
            buttonsHeld_ = 0;
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd_) {
            if (const auto p = mouseInWindow()) {
                ::SetCursor(cursorAt(p->x / scale_, p->y / scale_));
                return TRUE;
            }
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // With Alt held the system reports keys as "system" keys: the hidden key's release
        // (Shift+Ctrl+Alt+F1) comes as WM_SYSKEYUP. The program reads that one key only.
        if (events_ && wParam == VK_F1) {
            events_->keyUp(key_code::F1, shiftState());
        }
        return 0;
    case WM_SYSCOMMAND:
        // The bar has no menu to show for Alt or F10: the keys stay the bar's.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == toolTip_ && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            info->lpszText = tipText_.empty() ? nullptr : tipText_.data();
            return 0;
        }
    } break;
    case WM_GETOBJECT:
        if (const std::optional<LRESULT> object = accessible_.answerGetObject(wParam, lParam)) {
            return *object;
        }
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA) {
            noteDesktopChange();
        }
        break;
    case WM_DISPLAYCHANGE:
        noteDesktopChange();
        break;
    case WM_DPICHANGED: {
        // The window's screen has another scaling now, or the window went to a screen that
        // has: it paints at that scale, in the size the system proposes there (unless the
        // program is placing it, in that screen's twips already).
        rescale(HIWORD(wParam) / kLayoutDpi);
        const RECT& proposed = *reinterpret_cast<const RECT*>(lParam);
        if (!placing_) {
            ::SetWindowPos(hwnd_, nullptr, proposed.left, proposed.top,
                           proposed.right - proposed.left, proposed.bottom - proposed.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        noteDesktopChange();
        return 0;
    }
    case kDesktopChangedMessage:
        desktopChangeNoted_ = false;
        desktopReports_.report();
        return 0;
    case WM_CLOSE:
        requestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: shut down as by the close button before the process is ended.
        if (wParam) {
            requestClose();
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

} // namespace ticker
