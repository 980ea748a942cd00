/*
 * Exercises Win32BarWindow against the real desktop. The fixture attaches a BarModel, measured by
 * a Win32TextMeasurer, and a RecordingEvents to the bar, then places it hidden. Each test drives
 * the bar through its own methods or by sending it window messages directly. It then checks the
 * result twice: through the bar's getters in twips and through Win32's view of the real window.
 * Reports to the program arrive later, through HandlerGate, so tests wait with pumpUntil or a
 * Yardstick before reading RecordingEvents::calls. Expectations are scaled by bar.scale(), so most
 * tests hold at any screen scaling.
 */
#include "platform/win32/win32_bar_window.h"

#include "platform/handler_gate.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text_measurer.h"
#include "tests/win32/bar_window_factory.h"
#include "tests/win32/win32_test_support.h"
#include "window/bar_model.h"

#include <commctrl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace ticker {
namespace {

using test::BarPicture;
using test::bitmapPicture;
using test::firstDifference;
using test::pumpUntil;
using test::windowPicture;
using test::Yardstick;

// At a scale of 1 the cases below take 15 twips per pixel: 1500 twips land on pixel 100.
constexpr std::int32_t kTwips = kTwipsPerPixel;

/// Records the bar's close requests and its reports of the desktop's changes; its mouse and key
/// events are not looked at here.
class RecordingEvents : public BarEvents {
  public:
    // In arrival order, and cleared by each test before it acts. A desktop report made while
    // HandlerGate::isOpen() is true is written differently, so a test expecting plain "desktop"
    // fails on it.
    std::vector<std::string> calls;

    void mouseDown(double, double, std::int16_t, std::int16_t) override {}
    void mouseUp(double, double, std::int16_t, std::int16_t) override {}
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override { calls.push_back("close"); }
    void desktopChanged() override {
        calls.push_back(HandlerGate::isOpen() ? "desktop, outside a handler" : "desktop");
    }
};

/// A rectangle as left, top, right and bottom.
using Box = std::array<LONG, 4>;

// Turns a width and height into right and bottom edges, so it compares element-wise with
// GetWindowRect's order: box(100, 500, 400, 67) is {100, 500, 500, 567}.
Box box(LONG left, LONG top, LONG width, LONG height) {
    return {left, top, left + width, top + height};
}

Box boxOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

/// The window's rectangle on screen.
Box windowBox(HWND hwnd) {
    // Zeroed so that a failed GetWindowRect yields an all-zero box, which no case expects.
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return boxOf(r);
}

/// What the window says of its place and size, in twips: left, top, width, height.
std::array<std::int32_t, 4> twipsOf(const BarWindow& bar) {
    // The same order as a case's asked and said arrays, so they compare as a whole.
    return {bar.left(), bar.top(), bar.width(), bar.height()};
}

LONG_PTR exStyle(HWND hwnd) {
    return ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
}

/// Whether `upper` lies above `lower` among the desktop's windows.
bool isAbove(HWND upper, HWND lower) {
    // Walks the z-order downwards from `upper`. It is true only if `lower` turns up below it, and
    // false when the two are the same window or `lower` lies above.
    for (HWND h = ::GetWindow(upper, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h == lower) {
            return true;
        }
    }
    return false;
}

/// An ordinary top-level window of the test's own, with a frame and a title bar, shown and
/// active.
class OrdinaryWindow {
  public:
    // `place` holds edges, as box() builds them, and is turned back into a width and height for
    // CreateWindowExW. WS_VISIBLE shows the window at once, so tests need not show it.
    explicit OrdinaryWindow(const Box& place) {
        // Registered once per process through a function-local static; every later window reuses
        // the atom. DefWindowProcW gives it plain default behaviour.
        static const ATOM windowClass = [] {
            WNDCLASSEXW c{};
            c.cbSize = sizeof c;
            c.lpfnWndProc = &::DefWindowProcW;
            c.hInstance = ::GetModuleHandleW(nullptr);
            c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            c.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
            c.lpszClassName = L"BarWindowTestOrdinaryWindow";
            return ::RegisterClassExW(&c);
        }();
        hwnd = ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"An ordinary window",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, place[0], place[1],
                                 place[2] - place[0], place[3] - place[1], nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }
    // Copying is deleted so that only one object ever destroys the handle.
    ~OrdinaryWindow() { ::DestroyWindow(hwnd); }
    OrdinaryWindow(const OrdinaryWindow&) = delete;
    OrdinaryWindow& operator=(const OrdinaryWindow&) = delete;

    /// Brought to the front as the user's click would.
    void raise() const {
        ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(hwnd);
    }

    // Null if creation failed.
    HWND hwnd = nullptr;
};

/// An icon's colour picture.
BarPicture iconPicture(HICON icon) {
    // GetIconInfo creates colour and mask bitmaps that the caller owns; both are deleted once the
    // picture is read. A null or unreadable icon gives an empty picture, so comparisons against it
    // fail.
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) {
        return {};
    }
    // Read before the bitmaps are deleted below.
    BarPicture pixels = bitmapPicture(info.hbmColor);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return pixels;
}

/// The tool-tip control of this thread that has the bar window's tool (the element under the
/// mouse, tool 1).
HWND toolTipOf(HWND bar) {
    // Carries the bar in and the found control out through the LPARAM. The lambda captures
    // nothing, so it converts to the plain callback EnumThreadWindows takes.
    struct Search {
        HWND bar;
        HWND found;
    } search{bar, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[64] = {};
            ::GetClassNameW(hwnd, name, 64);
            TOOLINFOW tool{};
            // The control fills `tool` and returns nonzero only if it holds a tool for this bar
            // window with id 1. Other tool-tip controls of the thread are passed over.
            tool.cbSize = TTTOOLINFOW_V2_SIZE;
            tool.hwnd = s->bar;
            tool.uId = 1;
            if (std::wstring(name) == TOOLTIPS_CLASSW &&
                ::SendMessageW(hwnd, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
                s->found = hwnd;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// The bar at the screen's scaling, whatever it is: the tests run at 96 dots per inch, and again
/// at 120, 144 and 192 (tests/win32/CMakeLists.txt).
class Win32BarWindowTest : public ::testing::Test {
  protected:
    // Attach comes before move. Every test starts with the bar hidden, at screen pixel 100, 500,
    // 400 logical pixels wide and kBarInnerHeight high. The edges are converted at the current
    // scale, so they land on those screen pixels at any scaling.
    Win32BarWindowTest() {
        bar.attach(model, events);
        bar.move(twips(100), twips(500), 400 * kTwips, kBarInnerHeight * kTwips);
    }

    /// The twips of the screen's pixel edge `pixels`, at the screen's scale.
    std::int32_t twips(int pixels) const { return twipsOfScreenPixels(pixels, bar.scale()); }
    /// `logical` pixels in the screen's, to the nearest.
    LONG pixels(double logical) const { return std::lround(logical * bar.scale()); }
    /// A rectangle of logical pixels on the screen, each edge to its nearest pixel.
    Box screenBox(double left, double top, double width, double height) const {
        // Rounding each edge apart can differ from rounding the size. At a scale of 1.5, top 5 and
        // height 67 give 8 and 108, a height of 100, though 67 × 1.5 = 100.5 rounds to 101.
        return {pixels(left), pixels(top), pixels(left + width), pixels(top + height)};
    }

    // Declared before the model, which holds a reference to it.
    Win32TextMeasurer measurer;
    BarModel model{measurer};
    RecordingEvents events;
    // Declared last, so it is destroyed first, before the model and events it was attached to.
    Win32BarWindow bar;
};

TEST_F(Win32BarWindowTest, GeometryIsInTwipsAndLandsOnWholePixels) {
    // The tables below are in 96-dpi pixels, where one pixel is kTwips twips.
    if (bar.scale() != 1.0) {
        GTEST_SKIP() << "the cases are in pixels of 96 dots per inch; at the screen's "
                        "scaling, the bar given a work area's edges lies on them (below)";
    }
    struct Case {
        const char* what;
        std::array<std::int32_t, 4> asked; ///< twips
        Box onScreen;                      ///< pixels
        std::array<std::int32_t, 4> said;  ///< twips
    };
    // Each asked edge rounds to its nearest pixel, and the size follows from the rounded edges. In
    // the corner case, left 22/15 ≈ 1.47 gives 1 and right (22+6007)/15 ≈ 401.9 gives 402, so the
    // width is 401. Top 23/15 ≈ 1.53 gives 2, and bottom 1035/15 = 69 gives a height of 67. The
    // bar then reports those pixels back in twips, {15, 30, 6015, 1005}. A size under half a
    // pixel, or below zero, becomes one pixel.
    const Case cases[] = {
        {"whole pixels",
         {1500, 7500, 6000, 1005},
         box(100, 500, 400, 67),
         {1500, 7500, 6000, 1005}},
        {"to the nearest pixel",
         {1507, 7492, 975, 1013},
         box(100, 499, 65, 68),
         {1500, 7485, 975, 1020}},
        {"each edge to its nearest pixel, near the corner",
         {22, 23, 6007, 1012},
         box(1, 2, 401, 67),
         {15, 30, 6015, 1005}},
        {"partly left of the screen",
         {-1507, 7500, 6000, 1005},
         box(-100, 500, 400, 67),
         {-1500, 7500, 6000, 1005}},
        {"the screen's whole width at its bottom",
         {0, 957 * kTwips, 1280 * kTwips, 1005},
         box(0, 957, 1280, 67),
         {0, 957 * kTwips, 1280 * kTwips, 1005}},
        {"less than half a pixel wide and high",
         {1500, 7500, 7, 0},
         box(100, 500, 1, 1),
         {1500, 7500, 15, 15}},
        {"a size below nothing",
         {1500, 7500, -300, -15},
         box(100, 500, 1, 1),
         {1500, 7500, 15, 15}},
    };
    // The same cases run hidden and then shown, with no reset between cases. Each move alone
    // decides the result.
    for (const bool shown : {false, true}) {
        if (shown) {
            bar.show();
        }
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (shown ? ", shown" : ", hidden");
            bar.move(c.asked[0], c.asked[1], c.asked[2], c.asked[3]);
            EXPECT_EQ(windowBox(bar.hwnd()), c.onScreen) << what;
            EXPECT_EQ(twipsOf(bar), c.said) << what;
            RECT client{};
            ::GetClientRect(bar.hwnd(), &client);
            // The client area must equal the window's whole size; any frame would shrink it.
            EXPECT_EQ(boxOf(client),
                      box(0, 0, c.onScreen[2] - c.onScreen[0], c.onScreen[3] - c.onScreen[1]))
                << what << ": no frame, the bar is all client area";
        }
    }
}

TEST_F(Win32BarWindowTest, GivenAWorkAreasEdgesTheBarLiesOnThemAtTheScreensScaling) {
    // The bar docked as the program docks it: the work area's edges in twips, the bar 67
    // logical pixels high above its bottom edge; at 150 % that is 100.5 of the screen's pixels.
    RECT work{};
    // Taken from the system, so the cases fit this screen whatever its size.
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    struct Case {
        const char* name;
        RECT area;
    };
    // Taskbars of several thicknesses are stood in for by cutting the real work area, so no real
    // taskbar need move.
    const Case cases[] = {
        {"the work area", work},
        {"a taskbar of 48 pixels at the bottom", RECT{0, 0, work.right, work.bottom - 48}},
        {"a taskbar of 61 pixels on the left", RECT{61, 0, work.right, work.bottom}},
        {"a taskbar of 72 pixels at the bottom", RECT{0, 0, work.right, work.bottom - 72}},
    };
    // Used only in the failure message.
    const LONG expectedHeight = pixels(kBarInnerHeight);
    // The minimised pass moves the bar while it is iconic, which sets only the place it will be
    // restored to.
    for (const bool minimised : {false, true}) {
        bar.show();
        bar.setWindowState(minimised ? WindowState::Minimised : WindowState::Normal);
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + (minimised ? ", minimised" : "");
            // Each work-area edge is converted on its own. The top is then derived in twips from
            // the bottom, so at 150 % it can fall mid-pixel.
            const std::int32_t left = twips(c.area.left);
            const std::int32_t width = twips(c.area.right) - left;
            const std::int32_t bottom = twips(c.area.bottom);
            const std::int32_t top = bottom - kBarInnerHeight * kTwips;
            bar.move(left, top, width, kBarInnerHeight * kTwips);
            // Where it is, or for a minimised bar where it will be restored: the edges it was
            // given, its top on the nearest pixel (67 logical pixels are 100.5 at 150 %).
            const std::array<std::int32_t, 4> said = twipsOf(bar);
            EXPECT_EQ(said[0], left) << what;
            EXPECT_EQ(said[2], width) << what;
            EXPECT_EQ(said[1] + said[3], bottom) << what;
            // Half a screen pixel in twips: at a scale of 1.5 that is 15 / 3 = 5 twips.
            EXPECT_LE(std::abs(said[1] - top), kTwips / (2 * bar.scale())) << what;
            // Restored so that GetWindowRect shows the real place. The minimised pass minimises it
            // again after checking.
            bar.setWindowState(WindowState::Normal);
            const Box onScreen = windowBox(bar.hwnd());
            EXPECT_EQ(onScreen[0], c.area.left) << what;
            EXPECT_EQ(onScreen[2], c.area.right) << what;
            EXPECT_EQ(onScreen[3], c.area.bottom) << what << ": the bottom edge on the work area's";
            // Within half a pixel of 67 logical pixels at this scale, whichever way 100.5 rounds.
            EXPECT_LE(std::abs(onScreen[3] - onScreen[1] - kBarInnerHeight * bar.scale()), 0.5)
                << what << ": 67 logical pixels high, " << expectedHeight << " or so";
            if (minimised) {
                bar.setWindowState(WindowState::Minimised);
            }
        }
    }
    // Leaves the bar normal for the fixture's teardown.
    bar.setWindowState(WindowState::Normal);
}

TEST_F(Win32BarWindowTest, AMinimisedWindowKeepsItsPlaceAndSizeForWhenItIsRestored) {
    bar.show();
    const std::array<std::int32_t, 4> before = twipsOf(bar);
    const Box place = windowBox(bar.hwnd());
    // While the window is iconic, the system reports a place of its own, so the bar must answer
    // from the place it will be restored to.
    bar.setWindowState(WindowState::Minimised);
    ASSERT_TRUE(::IsIconic(bar.hwnd()));
    EXPECT_EQ(twipsOf(bar), before)
        << "where it will be restored, not where the system keeps it meanwhile";

    // The height is twips(601) − twips(600), exactly one screen pixel at any scale. The width is
    // 300 pixels.
    const std::array<std::int32_t, 4> moved{twips(200), twips(600), twips(500) - twips(200),
                                            twips(601) - twips(600)};
    bar.move(moved[0], moved[1], moved[2], moved[3]);
    EXPECT_TRUE(::IsIconic(bar.hwnd())) << "moving does not restore it";
    EXPECT_EQ(twipsOf(bar), moved);

    bar.setWindowState(WindowState::Normal);
    EXPECT_EQ(windowBox(bar.hwnd()), box(200, 600, 300, 1));
    EXPECT_EQ(twipsOf(bar), moved);
    // Confirms that the move made while minimised took effect on restoring.
    EXPECT_NE(place, windowBox(bar.hwnd()));
}

TEST_F(Win32BarWindowTest, AHiddenFramelessPopUpWithTheProgramsTitleIconAndTaskbarButton) {
    const HWND hwnd = bar.hwnd();
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME), 0) << "no frame";
    EXPECT_FALSE(style & WS_VISIBLE) << "hidden until shown";
    EXPECT_FALSE(exStyle(hwnd) & (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME))
        << "no edge";
    // Needed because the frameless pop-up has no caption of its own to restore it by.
    EXPECT_TRUE(exStyle(hwnd) & WS_EX_APPWINDOW) << "a taskbar button restores it when minimised";
    EXPECT_FALSE(exStyle(hwnd) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle(hwnd) & WS_EX_TOPMOST) << "only once the program asks";
    EXPECT_EQ(::GetParent(hwnd), nullptr);

    EXPECT_EQ(bar.caption(), "Vornic Desktop Ticker");
    wchar_t title[64] = {};
    ::GetWindowTextW(hwnd, title, 64);
    EXPECT_EQ(std::wstring(title), L"Vornic Desktop Ticker");

    // The icon the taskbar and the task switcher show: the window's own, else its class's;
    // the program's at the sizes the system asks for.
    struct Icon {
        WPARAM which;
        int classIndex;
        int size;
    };
    // The window's own icon is asked for first, then its class's, as the taskbar does. Each is
    // compared at the system's size for that slot.
    for (const Icon& i : {Icon{ICON_BIG, GCLP_HICON, ::GetSystemMetrics(SM_CXICON)},
                          Icon{ICON_SMALL, GCLP_HICONSM, ::GetSystemMetrics(SM_CXSMICON)}}) {
        auto icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, i.which, 0));
        if (!icon) {
            icon = reinterpret_cast<HICON>(::GetClassLongPtrW(hwnd, i.classIndex));
        }
        ASSERT_NE(icon, nullptr) << i.size;
        // Resource 1 of the executable, loaded at exactly the slot's size. Only this copy is
        // destroyed below; the bar's icon is not the test's to free.
        auto* programs = static_cast<HICON>(::LoadImageW(
            ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, i.size, i.size, 0));
        ASSERT_NE(programs, nullptr) << "the test executable has the program's icon";
        const BarPicture shown = iconPicture(icon);
        EXPECT_EQ(shown.width, i.size);
        // firstDifference gives an empty string when the pictures match.
        EXPECT_EQ(firstDifference(shown, iconPicture(programs)), "")
            << "the program's icon at " << i.size;
        ::DestroyIcon(programs);
    }
}

TEST_F(Win32BarWindowTest, TheCaptionIsTheTitleTheSystemListsTheWindowUnder) {
    struct Case {
        const char* caption;
        const wchar_t* title;
    };
    // UTF-8 captions that need several bytes per character, and an empty one. Each must reach the
    // window as the UTF-16 title given beside it.
    const Case cases[] = {
        {"Vornic News: Top Story: Caf\xc3\xa9 & more", L"Vornic News: Top Story: Caf\u00e9 & more"},
        {"\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 \xe2\x80\x94 \xe6\x96\xb0\xe8"
         "\x81\x9e",
         L"\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u2014 \u65b0\u805e"},
        {"", L""},
    };
    for (const Case& c : cases) {
        bar.setCaption(c.caption);
        wchar_t title[128] = {};
        ::GetWindowTextW(bar.hwnd(), title, 128);
        EXPECT_EQ(std::wstring(title), c.title);
        // The caption reads back byte for byte as it was set.
        EXPECT_EQ(bar.caption(), c.caption);
    }
}

TEST_F(Win32BarWindowTest, TopMostLiftsTheBarAboveOrdinaryWindowsAndBackAmongThemInPlace) {
    bar.show();
    const Box place = windowBox(bar.hwnd());
    // Spans the bar's whole place, so it covers the bar, and it is created active.
    const OrdinaryWindow other(box(50, 450, 600, 200)); // over the bar, and the active window
    // Z-order changes settle only after messages are handled.
    ASSERT_TRUE(pumpUntil([&] { return isAbove(other.hwnd, bar.hwnd()); }));

    bar.setTopMost(true);
    EXPECT_TRUE(exStyle(bar.hwnd()) & WS_EX_TOPMOST);
    EXPECT_TRUE(isAbove(bar.hwnd(), other.hwnd));
    // Joining the top-most group must not take activation.
    EXPECT_EQ(::GetForegroundWindow(), other.hwnd) << "the user's window keeps the keyboard";
    other.raise();
    EXPECT_TRUE(isAbove(bar.hwnd(), other.hwnd)) << "an ordinary window raised stays below";
    EXPECT_EQ(windowBox(bar.hwnd()), place);
    EXPECT_TRUE(::IsWindowVisible(bar.hwnd()));

    bar.setTopMost(false);
    EXPECT_FALSE(exStyle(bar.hwnd()) & WS_EX_TOPMOST);
    other.raise();
    // Leaving the group puts the bar back among ordinary windows, so raising another covers it
    // again.
    EXPECT_TRUE(isAbove(other.hwnd, bar.hwnd())) << "an ordinary window raised covers it again";
    EXPECT_EQ(windowBox(bar.hwnd()), place);
    EXPECT_TRUE(::IsWindowVisible(bar.hwnd()));
}

TEST_F(Win32BarWindowTest, StateChangesAndTopMostKeepThePlace) {
    bar.show();
    const Box place = windowBox(bar.hwnd());
    using enum WindowState;
    struct Case {
        const char* what;
        std::vector<WindowState> states; ///< set one after the other, then Normal
    };
    const Case cases[] = {
        {"minimised", {Minimised}},
        {"maximised", {Maximised}},
        {"maximised, then minimised", {Maximised, Minimised}},
        {"minimised, then maximised", {Minimised, Maximised}},
    };
    // Every sequence ends in Normal, which must bring back the visible bar at its first place.
    for (const Case& c : cases) {
        for (const WindowState state : c.states) {
            bar.setWindowState(state);
            EXPECT_EQ(bar.windowState(), state) << c.what;
        }
        bar.setWindowState(Normal);
        EXPECT_EQ(bar.windowState(), Normal) << c.what;
        EXPECT_TRUE(::IsWindowVisible(bar.hwnd())) << c.what;
        EXPECT_EQ(windowBox(bar.hwnd()), place) << c.what;
    }

    // The program joins or leaves the always-on-top group also while the bar is minimised.
    bar.setWindowState(Minimised);
    // Ends on true, so the restored bar below must be top-most.
    for (const bool on : {true, false, true}) {
        bar.setTopMost(on);
        EXPECT_EQ(bar.windowState(), Minimised) << on;
        EXPECT_EQ((exStyle(bar.hwnd()) & WS_EX_TOPMOST) != 0, on);
    }
    bar.setWindowState(Normal);
    EXPECT_TRUE(exStyle(bar.hwnd()) & WS_EX_TOPMOST);
    EXPECT_EQ(windowBox(bar.hwnd()), place);
}

TEST_F(Win32BarWindowTest, TheSystemAskingTheWindowToCloseAsksTheProgramAndLeavesItOpen) {
    bar.show();
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool asks;
    };
    // The end of a session asks the program to close only when wParam says the session really
    // ends. A query is answered without asking.
    const Case cases[] = {
        {"a close request", WM_CLOSE, 0, true},
        {"the system menu's Close (Alt+F4, the taskbar)", WM_SYSCOMMAND, SC_CLOSE, true},
        {"the session ends", WM_ENDSESSION, TRUE, true},
        {"the session goes on after all", WM_ENDSESSION, FALSE, false},
        {"may the session end", WM_QUERYENDSESSION, 0, false},
    };
    for (const Case& c : cases) {
        events.calls.clear();
        const LRESULT result = ::SendMessageW(bar.hwnd(), c.message, c.wParam, 0);
        EXPECT_EQ(events.calls,
                  c.asks ? std::vector<std::string>{"close"} : std::vector<std::string>{})
            << c.what;
        // Closing is left to the program, so the window survives every case.
        EXPECT_TRUE(::IsWindow(bar.hwnd()) && ::IsWindowVisible(bar.hwnd())) << c.what;
        if (c.message == WM_QUERYENDSESSION) {
            EXPECT_EQ(result, TRUE) << "the bar never holds the session up";
        }
    }

    // One that comes while a handler runs is told once that handler is over.
    events.calls.clear();
    Yardstick yardstick(10);
    {
        // While the Hold lives, the posted close is handled but its report is held back. The wait
        // gives it time to arrive, so the empty list shows it was deferred.
        const HandlerGate::Hold handlerRuns;
        ::PostMessageW(bar.hwnd(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(yardstick.waitTicks(3));
        EXPECT_TRUE(events.calls.empty());
    }
    // Once the Hold ends the report arrives; the further wait checks it comes only once.
    EXPECT_TRUE(pumpUntil([&] { return !events.calls.empty(); }));
    ASSERT_TRUE(yardstick.waitTicks(3));
    EXPECT_EQ(events.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(::IsWindowVisible(bar.hwnd()));
}

TEST_F(Win32BarWindowTest, TheWindowShowsThePointerAndToolTipOfWhereTheMouseIs) {
    using enum ElementId;
    model.setCaption(Headline, "HEADLINE");
    model.setToolTip(Headline, "Click for Full Story");
    model.setPointer(Headline, ElementPointer::Hand);
    model.setLeft(Headline, 200);
    model.setTop(Headline, 5);
    // Tells the bar the model changed, so its tool and pointer regions follow the headline's new
    // place.
    bar.modelChanged();
    // The real mouse goes over the bar: a place apart from where the other tests put their
    // windows, as they may run at the same time on this screen.
    const POINT origin{760, 40};
    bar.move(twips(origin.x), twips(origin.y), 400 * kTwips, kBarInnerHeight * kTwips);
    // Top-most, so no other window lies under the real mouse at the bar.
    bar.setTopMost(true);
    bar.show();
    const HWND tip = toolTipOf(bar.hwnd());
    ASSERT_NE(tip, nullptr);

    /// The tool-tip control's tool: where it shows, and the text it is given for it.
    const auto tool = [&] {
        // Reads the tool's rectangle from the control. It then asks the bar for the text by
        // sending TTN_GETDISPINFOW just as the control would. A null text counts as empty.
        TOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = bar.hwnd();
        info.uId = 1;
        ::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
        NMTTDISPINFOW ask{};
        ask.hdr.hwndFrom = tip;
        ask.hdr.idFrom = 1;
        ask.hdr.code = TTN_GETDISPINFOW;
        ::SendMessageW(bar.hwnd(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&ask));
        return std::pair{boxOf(info.rect), std::wstring(ask.lpszText ? ask.lpszText : L"")};
    };
    const Element& headline = model[Headline];
    // In the bar's client pixels, as the tool's rectangle is, each edge rounded on its own.
    const Box headlineBox = screenBox(200, 5, headline.width, headline.height);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR sizeAll = ::LoadCursorW(nullptr, IDC_SIZEALL);
    // Taken from the bar itself, then checked to differ from the arrow, so that the cases can tell
    // the two pointers apart.
    const HCURSOR hand = bar.cursorAt(50, 20);
    ASSERT_NE(hand, arrow);

    struct Case {
        int x;
        int y;
        HCURSOR pointer;
        Box toolPlace;
        const wchar_t* toolTip;
    };
    // Points are logical pixels inside the bar. The point over no element must give an empty tool,
    // no text and the arrow.
    const Case cases[] = {
        {50, 20, hand, screenBox(0, 0, 67, 45), L"Settings..."},
        {205, 10, hand, headlineBox, L"Click for Full Story"},
        {390, 60, arrow, Box{}, L""},
        {30, 55, hand, screenBox(0, 45, 65, 22), L"Visit the Vornic Website..."},
    };
    for (const Case& c : cases) {
        ::SetCursorPos(origin.x + pixels(c.x), origin.y + pixels(c.y));
        EXPECT_TRUE(pumpUntil([&] {
            return tool() == std::pair{c.toolPlace, std::wstring(c.toolTip)};
        })) << c.x
            << "," << c.y;
        EXPECT_TRUE(pumpUntil([&] { return ::GetCursor() == c.pointer; })) << c.x << "," << c.y;
        // The tip itself shows while the mouse rests there, above the always-on-top bar: once
        // the mouse has moved within the element, as a hand's mouse does.
        ::SetCursorPos(origin.x + pixels(c.x) + 1, origin.y + pixels(c.y));
        const std::wstring text = c.toolTip;
        EXPECT_TRUE(pumpUntil([&] {
            wchar_t shown[64] = {};
            ::GetWindowTextW(tip, shown, 64);
            // The tip is visible exactly when there is text. It then shows that text, above the
            // top-most bar.
            return ::IsWindowVisible(tip) == !text.empty() &&
                   (text.empty() || (shown == text && isAbove(tip, bar.hwnd())));
        })) << c.x
            << "," << c.y;
    }

    // The program sets the surface's pointer as the mouse moves over it.
    ::SetCursorPos(origin.x + pixels(390), origin.y + pixels(60));
    // Over no element, so nothing of the model's overrides what is set next.
    ASSERT_TRUE(pumpUntil([&] { return ::GetCursor() == arrow; }));
    bar.setMousePointer(MousePointer::SizeAll);
    // Checked with no pumping: setMousePointer changes the cursor at once.
    EXPECT_EQ(::GetCursor(), sizeAll);
    bar.setMousePointer(MousePointer::Default);
    EXPECT_EQ(::GetCursor(), arrow);
}

TEST_F(Win32BarWindowTest, TheDesktopsChangesAreReportedOnceEachThroughTheHandlerGate) {
    bar.show();
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Message workArea{WM_SETTINGCHANGE, SPI_SETWORKAREA, 0};
    // 32 bits per pixel at 1280 × 1024.
    const Message display{WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024)};
    const Message wallpaper{WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0};
    struct Case {
        const char* name;
        std::vector<Message> sent; ///< to the window, one after the other
        std::vector<std::string> reported;
    };
    // Several changes in one burst coalesce into a single report. A setting that has no bearing on
    // the desktop's shape gives none.
    const Case cases[] = {
        {"the work area changed (the taskbar moved)", {workArea}, {"desktop"}},
        {"the screens changed", {display}, {"desktop"}},
        {"a new screen and its work area: one report", {display, workArea, workArea}, {"desktop"}},
        {"another setting changed", {wallpaper}, {}},
    };
    for (const Case& c : cases) {
        events.calls.clear();
        for (const Message& m : c.sent) {
            ::SendMessageW(bar.hwnd(), m.message, m.wParam, m.lParam);
        }
        // Nothing is reported from inside SendMessageW; reports come only after the messages are
        // handled.
        EXPECT_TRUE(events.calls.empty()) << c.name << ": reported once the messages are handled";
        Yardstick yardstick(10);
        ASSERT_TRUE(yardstick.waitTicks(3));
        EXPECT_EQ(events.calls, c.reported) << c.name;
    }

    // One that comes while a handler runs is reported once that handler is over.
    events.calls.clear();
    Yardstick yardstick(10);
    {
        // As with the close request, a display change arriving under a Hold waits for it to end.
        const HandlerGate::Hold handlerRuns;
        ::PostMessageW(bar.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
        ASSERT_TRUE(yardstick.waitTicks(3));
        EXPECT_TRUE(events.calls.empty());
    }
    EXPECT_TRUE(pumpUntil([&] { return !events.calls.empty(); }));
    ASSERT_TRUE(yardstick.waitTicks(3));
    EXPECT_EQ(events.calls, std::vector<std::string>{"desktop"});
}

TEST_F(Win32BarWindowTest, OnAScreenOfAnotherScalingTheBarTakesTheProposedSizeAndPaintsAtIt) {
    using enum ElementId;
    model.setWidth(HeadlineBand, 335);
    model.setFill(HeadlineBand, rgb(200, 0, 0));
    bar.setTopMost(true);
    bar.show();
    const double before = bar.scale();
    // A screen of 144 dots per inch, or of 96 where this one has 144 already.
    const UINT dpi = before == 1.5 ? 96 : 144;
    const double after = dpi / 96.0;
    // At 100, 300, sized 400 × 67 logical pixels at the new scale: at 144 dpi, 600 × 101, since
    // 100.5 rounds up.
    const RECT proposed{100, 300, 100 + static_cast<LONG>(std::lround(400 * after)),
                        300 + static_cast<LONG>(std::lround(67 * after))};
    events.calls.clear();
    ::SendMessageW(bar.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&proposed));
    // Exact comparison holds because dpi / 96.0 is exactly 1 or 1.5.
    EXPECT_EQ(bar.scale(), after);
    EXPECT_EQ(windowBox(bar.hwnd()), boxOf(proposed)) << "the size the system proposes";
    // Twips count logical pixels, so the width stays fixed while the screen pixels change.
    EXPECT_EQ(bar.width(), 400 * kTwips) << "still 400 logical pixels wide";
    EXPECT_LE(std::abs(bar.height() - kBarInnerHeight * kTwips), kTwips / (2 * after))
        << "and 67 high, to the nearest of the screen's pixels";
    // The scaling change is reported as a desktop change.
    EXPECT_TRUE(pumpUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(events.calls, std::vector<std::string>{"desktop"}) << "the program is told";

    // It paints itself afresh at the new scale: the band reaches the bar's right end, 400
    // logical pixels; beside the headline's cover (x = 65 to 181), the logo.
    ASSERT_TRUE(pumpUntil([&] {
        ::UpdateWindow(bar.hwnd());
        return bar.paintedRevision() == model.revision();
    }));
    const BarPicture shown = windowPicture(bar.hwnd());
    ASSERT_EQ(shown.width, proposed.right - proposed.left);
    // Samples at logical points scaled to the new screen pixels. The band's colour must show near
    // the right end and mid-bar, but not in the logo's column.
    EXPECT_EQ(shown.at(static_cast<int>(399 * after), static_cast<int>(10 * after)),
              rgb(200, 0, 0));
    EXPECT_EQ(shown.at(static_cast<int>(190 * after), static_cast<int>(10 * after)),
              rgb(200, 0, 0));
    EXPECT_NE(shown.at(static_cast<int>(63 * after), static_cast<int>(10 * after)), rgb(200, 0, 0))
        << "the logo's column";

    // Placed by the program, it counts the twips of the screen it lands on: this one, whose
    // scaling has not changed after all.
    bar.move(twipsOfScreenPixels(120, before), twipsOfScreenPixels(320, before), 400 * kTwips,
             kBarInnerHeight * kTwips);
    EXPECT_EQ(windowBox(bar.hwnd()),
              (Box{120, 320, std::lround(120 + 400 * before), std::lround(320 + 67 * before)}))
        << "at this screen's scaling";
    EXPECT_EQ(bar.scale(), before);

    // Back: the system tells it of its own screen's scaling again.
    const RECT back{100, 500, 100 + static_cast<LONG>(std::lround(400 * before)),
                    500 + static_cast<LONG>(std::lround(67 * before))};
    // This screen's own dpi: a scale of 1.25 gives 120.
    const UINT own = static_cast<UINT>(std::lround(before * 96));
    ::SendMessageW(bar.hwnd(), WM_DPICHANGED, MAKEWPARAM(own, own),
                   reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(bar.scale(), before);
    EXPECT_EQ(windowBox(bar.hwnd()), boxOf(back));
}

} // namespace
} // namespace ticker
