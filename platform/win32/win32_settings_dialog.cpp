#include "platform/win32/win32_settings_dialog.h"

#include "platform/product.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_view_support.h"
#include "platform/window.h"
#include "settings/settings_dialog_model.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ticker {

namespace {

constexpr wchar_t kWindowClass[] = L"VornicTickerSettings";
constexpr int kFirstControlId = 100;
constexpr UINT_PTR kTextBoxSubclass = 1;
constexpr std::int16_t kUnmappable = '?';

/// The dialog open now (the program opens one at a time).
HWND openDialogWindow = nullptr;

int pixelsOfTwips(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

std::wstring windowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

std::wstring clipboardText(HWND owner) {
    std::wstring text;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner)) {
        return text;
    }
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

/// The character that a character code the key filter put in place of the typed one stands for.
wchar_t characterOf(std::int16_t code) {
    if (code < 0x80) {
        return static_cast<wchar_t>(code);
    }
    const char byte = static_cast<char>(code & 0xFF);
    wchar_t wide = L'?';
    ::MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1);
    return wide;
}

/// A press of Enter or Escape, or the character it types (Ctrl+Enter types a line feed).
bool isEnterOrEscape(const MSG& key) {
    switch (key.message) {
    case WM_KEYDOWN:
        return key.wParam == VK_RETURN || key.wParam == VK_ESCAPE;
    case WM_CHAR:
        return key.wParam == '\r' || key.wParam == '\n' || key.wParam == 0x1B;
    default:
        return false;
    }
}

} // namespace

std::int16_t characterCodeOf(wchar_t character) {
    if (character < 0x80) {
        return static_cast<std::int16_t>(character);
    }
    char bytes[4] = {};
    BOOL lossy = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &character, 1, bytes,
                                             sizeof bytes, nullptr, &lossy);
    if (length != 1 || lossy) {
        return kUnmappable;
    }
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]));
}

namespace {

/// The frame of a window of `style` around a client area of `inner`, at `scale`: its title
/// bar and border as the system draws them at that scale (AdjustWindowRectExForDpi, Windows 10
/// version 1607 and later; before it, the system's own).
RECT frameAround(RECT inner, DWORD style, DWORD exStyle, double scale) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (!adjustForDpi ||
        !adjustForDpi(&inner, style, FALSE, exStyle, static_cast<UINT>(std::lround(scale * 96)))) {
        ::AdjustWindowRectEx(&inner, style, FALSE, exStyle);
    }
    return inner;
}

} // namespace

Win32SettingsDialogView::Win32SettingsDialogView(const SettingsDialogModel& model,
                                                 SettingsDialogEvents& events, HWND bar)
    : model_(&model), events_(&events), bar_(bar) {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32SettingsDialogView::windowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass); // fails harmlessly when registered already

    // A fixed single border, a title bar with the close box only.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // Made on the bar's screen, at that screen's scale: shown there, it keeps its size.
    HMONITOR screen = ::MonitorFromWindow(bar_, MONITOR_DEFAULTTOPRIMARY);
    scale_ = monitorScale(screen);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(screen, &monitor);
    const RECT frame =
        frameAround(RECT{0, 0, screenPixels(pixelsOfTwips(kDialogInnerWidth), scale_),
                         screenPixels(pixelsOfTwips(kDialogInnerHeight), scale_)},
                    style, exStyle, scale_);
    hwnd_ =
        ::CreateWindowExW(exStyle, kWindowClass, wideText(model.caption).c_str(), style,
                          monitor.rcMonitor.left, monitor.rcMonitor.top, frame.right - frame.left,
                          frame.bottom - frame.top, nullptr, nullptr, module, this);
    if (hwnd_) {
        scale_ = windowScale(hwnd_);
    }
    createControls();
    refresh();
}

Win32SettingsDialogView::~Win32SettingsDialogView() {
    if (openDialogWindow == hwnd_) {
        openDialogWindow = nullptr;
    }
    if (hwnd_) {
        events_ = nullptr;
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (model_ && model_->controls[i].kind == DialogControlKind::TextBox) {
                ::RemoveWindowSubclass(controls_[i], &Win32SettingsDialogView::textBoxProc,
                                       kTextBoxSubclass);
            }
        }
        ::DestroyWindow(hwnd_);
    }
}

void Win32SettingsDialogView::createControls() {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        const DialogControl& control = model_->controls[i];
        const wchar_t* windowClass = L"STATIC";
        // Siblings clipped: a label that reaches under a box does not paint over it.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD exStyle = 0;
        switch (control.kind) {
        case DialogControlKind::Label:
            // Every label reports its clicks (`labelClicked`): the credit line is a link.
            style |= SS_NOTIFY | (control.centred ? SS_CENTER : SS_LEFT);
            break;
        case DialogControlKind::CheckBox:
            // The program ticks the box: a click is only reported.
            windowClass = L"BUTTON";
            style |= BS_CHECKBOX;
            break;
        case DialogControlKind::TextBox:
            windowClass = L"EDIT";
            style |= ES_AUTOHSCROLL | (control.centred ? ES_CENTER : ES_LEFT);
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case DialogControlKind::Button:
            windowClass = L"BUTTON";
            style |= BS_DEFPUSHBUTTON;
            break;
        }
        controls_[i] = ::CreateWindowExW(
            exStyle, windowClass, L"", style, 0, 0, 1, 1, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), module, nullptr);
        if (control.kind == DialogControlKind::TextBox) {
            ::SetWindowSubclass(controls_[i], &Win32SettingsDialogView::textBoxProc,
                                kTextBoxSubclass, reinterpret_cast<DWORD_PTR>(this));
        }
    }
}

void Win32SettingsDialogView::refresh() {
    if (!model_) {
        return;
    }
    ::SetWindowTextW(hwnd_, wideText(model_->caption).c_str());
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        const DialogControl& control = model_->controls[i];
        HWND window = controls_[i];
        // Each edge to the screen's nearest pixel: neighbours meet at any scale.
        const int left = screenPixels(pixelsOfTwips(control.left), scale_);
        const int top = screenPixels(pixelsOfTwips(control.top), scale_);
        const int right = screenPixels(pixelsOfTwips(control.left + control.width), scale_);
        const int bottom = screenPixels(pixelsOfTwips(control.top + control.height), scale_);
        ::SetWindowPos(window, nullptr, left, top, right - left, bottom - top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(viewFont(control.font, scale_)),
                       FALSE);
        LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        style =
            control.tabIndex >= 0 ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
        ::SetWindowLongPtrW(window, GWL_STYLE, style);
        const std::wstring text = wideText(control.text);
        switch (control.kind) {
        case DialogControlKind::TextBox:
            ::SendMessageW(window, EM_LIMITTEXT, control.maxLength > 0 ? control.maxLength : 0, 0);
            if (windowText(window) != text) {
                updating_ = true; // no `textEdited`: only the user's editing reports
                ::SetWindowTextW(window, text.c_str());
                updating_ = false;
            }
            break;
        case DialogControlKind::CheckBox:
            ::SendMessageW(window, BM_SETCHECK, control.checked ? BST_CHECKED : BST_UNCHECKED, 0);
            [[fallthrough]];
        default:
            if (windowText(window) != text) {
                ::SetWindowTextW(window, text.c_str());
            }
            break;
        }
        if (const std::wstring name = rowLabelText(i); !name.empty()) {
            nameForScreenReaders(window, name);
        }
        ::InvalidateRect(window, nullptr, TRUE);
    }
    refreshTabOrder();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32SettingsDialogView::refreshTabOrder() {
    // Tab goes through the controls in the order of their windows: put them in tab order.
    std::vector<std::pair<int, HWND>> order;
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        if (model_->controls[i].tabIndex >= 0) {
            order.emplace_back(model_->controls[i].tabIndex, controls_[i]);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    HWND after = HWND_TOP;
    for (const auto& [tab, control] : order) {
        ::SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }
}

std::wstring Win32SettingsDialogView::rowLabelText(std::size_t index) const {
    const DialogControl& control = model_->controls[index];
    if (control.kind == DialogControlKind::Label || control.kind == DialogControlKind::Button) {
        return {};
    }
    // A box is named by the label that starts its row, for assistive technology.
    const DialogControl* nearest = nullptr;
    for (const DialogControl& other : model_->controls) {
        if (other.kind == DialogControlKind::Label && other.top == control.top &&
            other.left < control.left && (!nearest || other.left > nearest->left)) {
            nearest = &other;
        }
    }
    return nearest ? wideText(nearest->text) : std::wstring();
}

HWND Win32SettingsDialogView::firstInTabOrder() const {
    HWND first = nullptr;
    int firstTab = -1;
    for (std::size_t i = 0; model_ && i < kDialogControlCount; ++i) {
        const int tab = model_->controls[i].tabIndex;
        if (tab >= 0 && (firstTab < 0 || tab < firstTab)) {
            firstTab = tab;
            first = controls_[i];
        }
    }
    return first;
}

std::size_t Win32SettingsDialogView::indexOf(HWND control) const {
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    return static_cast<std::size_t>(it - controls_.begin());
}

void Win32SettingsDialogView::setTopMost(bool on) {
    ::SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32SettingsDialogView::show() {
    // Centred on the screen the bar is on, frame and all.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromWindow(bar_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        RECT frame{};
        ::GetWindowRect(hwnd_, &frame);
        const RECT& screen = monitor.rcMonitor;
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        ::SetWindowPos(hwnd_, nullptr, (screen.left + screen.right - width) / 2,
                       (screen.top + screen.bottom - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    openDialogWindow = hwnd_;
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    if (HWND first = firstInTabOrder()) {
        ::SetFocus(first);
    }
}

void Win32SettingsDialogView::bringToFront() {
    if (::IsIconic(hwnd_)) {
        ::ShowWindow(hwnd_, SW_RESTORE);
    }
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hwnd_);
}

void Win32SettingsDialogView::copyIconFromBar() {
    for (const auto& [which, index] :
         {std::pair{ICON_BIG, GCLP_HICON}, std::pair{ICON_SMALL, GCLP_HICONSM}}) {
        auto icon = reinterpret_cast<HICON>(::SendMessageW(bar_, WM_GETICON, which, 0));
        if (!icon) {
            icon = reinterpret_cast<HICON>(::GetClassLongPtrW(bar_, index));
        }
        ::SendMessageW(hwnd_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void Win32SettingsDialogView::modelChanged() {
    refresh();
}

void Win32SettingsDialogView::close() {
    events_ = nullptr;
    model_ = nullptr;
    if (openDialogWindow == hwnd_) {
        openDialogWindow = nullptr;
    }
    ::ShowWindow(hwnd_, SW_HIDE);
}

HWND Win32SettingsDialogView::openDialog() {
    return openDialogWindow;
}

LRESULT CALLBACK Win32SettingsDialogView::windowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* view = static_cast<Win32SettingsDialogView*>(create->lpCreateParams);
        view->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view =
        reinterpret_cast<Win32SettingsDialogView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!view) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return view->handleMessage(message, wParam, lParam);
}

LRESULT Win32SettingsDialogView::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client,
                   solidBrush(model_ ? model_->background : kBarColour));
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
        const std::size_t index = indexOf(reinterpret_cast<HWND>(lParam));
        if (!model_ || index >= kDialogControlCount) {
            break;
        }
        const DialogControl& control = model_->controls[index];
        auto* deviceContext = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(deviceContext, colourRef(control.fore));
        if (control.kind == DialogControlKind::Button) {
            break; // the button's face is the system's
        }
        // A transparent label shows the dialog's colour behind its text.
        const Colour back = control.transparent ? model_->background : control.back;
        ::SetBkColor(deviceContext, colourRef(back));
        return reinterpret_cast<LRESULT>(solidBrush(back));
    }
    case WM_SETCURSOR: {
        const std::size_t index = indexOf(reinterpret_cast<HWND>(wParam));
        if (model_ && index < kDialogControlCount && model_->controls[index].handPointer) {
            ::SetCursor(handPointer(pictureScale(scale_)));
            return TRUE;
        }
    } break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDCANCEL) {
            // Escape (outside a time box) closes the dialog as its close box does.
            ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return 0;
        }
        const std::size_t index = indexOf(reinterpret_cast<HWND>(lParam));
        if (!model_ || !events_ || index >= kDialogControlCount) {
            break;
        }
        SettingsDialogEvents* events = events_;
        switch (model_->controls[index].kind) {
        case DialogControlKind::CheckBox:
            if (code == BN_CLICKED) {
                events->checkClicked(index);
            }
            return 0;
        case DialogControlKind::Button:
            if (code == BN_CLICKED) {
                events->buttonClicked(index); // the view may be gone after this
            }
            return 0;
        case DialogControlKind::Label:
            if (code == STN_CLICKED) {
                events->labelClicked(index);
            }
            return 0;
        case DialogControlKind::TextBox:
            if (code == EN_CHANGE && !updating_) {
                events->textEdited(index, programText(windowText(reinterpret_cast<HWND>(lParam))));
            }
            return 0;
        }
    } break;
    case DM_GETDEFID:
        // Enter presses OK, the dialog's one button (outside a time box).
        for (std::size_t i = 0; model_ && i < kDialogControlCount; ++i) {
            if (model_->controls[i].kind == DialogControlKind::Button) {
                return MAKELRESULT(kFirstControlId + i, DC_HASDEFID);
            }
        }
        return 0;
    case WM_DPICHANGED: {
        // Moved to a screen of another scaling, or its screen's scaling changed: the size the
        // system proposes there, the controls and their fonts at the new scale.
        scale_ = HIWORD(wParam) / 96.0;
        const RECT& proposed = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(hwnd_, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                       proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        refresh();
        ::InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        ::ShowWindow(hwnd_, SW_HIDE);
        if (openDialogWindow == hwnd_) {
            openDialogWindow = nullptr;
        }
        if (SettingsDialogEvents* events = events_) {
            events->closedByUser(); // the view goes now, this window with it
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Win32SettingsDialogView::textBoxProc(HWND hwnd, UINT message, WPARAM wParam,
                                                      LPARAM lParam, UINT_PTR /*id*/,
                                                      DWORD_PTR view) {
    auto* self = reinterpret_cast<Win32SettingsDialogView*>(view);
    const std::size_t index = self->indexOf(hwnd);
    if (index >= kDialogControlCount) {
        return ::DefSubclassProc(hwnd, message, wParam, lParam);
    }
    return self->textBoxMessage(hwnd, index, message, wParam, lParam);
}

LRESULT Win32SettingsDialogView::textBoxMessage(HWND box, std::size_t index, UINT message,
                                                WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: {
        // Every typed character, control characters too (Backspace 8, Ctrl+V 22), passes the
        // program's key filter first; 0 discards it.
        if (!events_) {
            return 0;
        }
        const std::int16_t typed = characterCodeOf(static_cast<wchar_t>(wParam));
        std::int16_t code = typed;
        events_->keyPress(index, code);
        if (code == 0) {
            return 0;
        }
        const WPARAM character = code == typed ? wParam : characterOf(code);
        return ::DefSubclassProc(box, message, character, lParam);
    }
    case WM_PASTE: {
        // Ctrl+V, Shift+Insert and the context menu's Paste: the whole paste or nothing.
        if (!events_ || (::GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY)) {
            return 0;
        }
        if (!events_->acceptPaste(index, programText(clipboardText(hwnd_)))) {
            return 0;
        }
        break;
    }
    case WM_IME_CHAR:
        // A character an input method composed passes the same filter.
        return textBoxMessage(box, index, WM_CHAR, wParam, lParam);
    case WM_GETDLGCODE: {
        // Enter and Escape are the box's own keys, not the dialog's: they press no OK and
        // close nothing, and their characters (13, 27) meet the key filter as any other.
        const LRESULT code = ::DefSubclassProc(box, message, wParam, lParam);
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        return key && isEnterOrEscape(*key) ? code | DLGC_WANTMESSAGE : code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            return 0; // the character follows; the box itself would hand the key to the dialog
        }
        if (wParam == VK_INSERT && ::GetKeyState(VK_SHIFT) < 0) {
            // Shift+Insert (Ctrl held or not) pastes through the paste check: an edit control
            // may paste at once, without a WM_PASTE of its own.
            ::SendMessageW(box, WM_PASTE, 0, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return ::DefSubclassProc(box, message, wParam, lParam);
}

std::unique_ptr<SettingsDialogView>
Win32SettingsDialogFactory::createSettingsDialog(const SettingsDialogModel& model,
                                                 SettingsDialogEvents& events) {
    return std::make_unique<Win32SettingsDialogView>(model, events, bar_);
}

} // namespace ticker
