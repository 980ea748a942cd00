#include "platform/win32/win32_message_box.h"

#include "platform/win32/win32_timers.h"
#include "platform/win32/win32_window_handle.h"
#include "platform/window.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ticker {
namespace {

using namespace std::chrono_literals;

TEST(MessageBoxCall, TextTitleIconAndPlaceOfTheWindowsStyles) {
    struct Case {
        std::int32_t style;
        UINT icon;
    };
    for (const Case& c :
         {Case{mb_style::OkOnly, 0}, Case{mb_style::Exclamation, MB_ICONEXCLAMATION},
          Case{16, MB_ICONHAND}, Case{32, MB_ICONQUESTION}, Case{64, MB_ICONASTERISK},
          Case{48 | MB_YESNO, MB_ICONEXCLAMATION}}) {
        EXPECT_EQ(messageBoxCall("x", "t", c.style, true).flags, MB_OK | c.icon) << c.style;
    }
    const MessageBoxCall unowned = messageBoxCall(
        "Could not initialize digital sound system\r\n(error code: 3)", "", 0, false);
    EXPECT_EQ(unowned.text, L"Could not initialize digital sound system\r\n(error code: 3)");
    EXPECT_EQ(unowned.title, L"Vornic Desktop Ticker");
    EXPECT_EQ(unowned.flags,
              static_cast<UINT>(MB_OK | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL));
    EXPECT_EQ(messageBoxCall("", "Settings", 48, true).title, L"Settings");
}

/// A top-level window of the program's, as the bar or the settings dialog is. Not shown: under
/// Wine without a window manager, hiding a shown window waits two seconds for one.
class TestWindow : public WindowBase, public Win32WindowHandle {
  public:
    TestWindow() {
        hwnd_ = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~TestWindow() override { ::DestroyWindow(hwnd_); }
    HWND hwnd() const override { return hwnd_; }
    void setTopMost(bool) override {}

  private:
    HWND hwnd_ = nullptr;
};

/// What another thread saw of the box while it was open.
struct SeenBox {
    bool found = false;
    std::wstring text;
    HWND owner = nullptr;
    bool otherWindowEnabled = true;
};

/// Finds the box titled `title` from another thread, as a user would see it, waits there
/// until the yardstick (a timer outside the program's gate) has ticked ten times, notes
/// what it saw and presses OK. A box that never shows ends the box's loop with a quit.
class BoxAnswerer {
  public:
    BoxAnswerer(const std::wstring& title, HWND otherWindow, test::Yardstick& yardstick)
        : thread_([this, title, otherWindow, &yardstick, uiThread = ::GetCurrentThreadId()] {
              HWND box = nullptr;
              test::waitUntil(
                  [&] { return (box = ::FindWindowW(L"#32770", title.c_str())) != nullptr; }, 10s);
              if (box == nullptr) {
                  ::PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
                  return;
              }
              const int start = yardstick.ticks;
              test::waitUntil([&] { return yardstick.ticks >= start + 10; }, 10s);
              wchar_t text[256] = {};
              ::GetDlgItemTextW(box, 0xFFFF, text, 256);
              seen_.text = text;
              seen_.owner = ::GetWindow(box, GW_OWNER);
              seen_.otherWindowEnabled = ::IsWindowEnabled(otherWindow) != FALSE;
              seen_.found = true;
              ::PostMessageW(box, WM_COMMAND, IDOK, 0);
          }) {}
    ~BoxAnswerer() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    SeenBox seen() {
        thread_.join();
        return seen_;
    }

  private:
    SeenBox seen_;
    std::thread thread_;
};

TEST(Win32MessageBox, ABoxWithoutOwnerHoldsTheThreadsWindowsAndTheTimers) {
    Win32TimerFactory timers;
    auto timer = timers.createTimer();
    int ticks = 0;
    timer->onTimer([&] { ++ticks; });
    timer->setInterval(10);
    timer->setEnabled(true);
    TestWindow bar;
    test::Yardstick yardstick(10);

    BoxAnswerer answerer(L"Vornic Desktop Ticker", bar.hwnd(), yardstick);
    Win32MessageBox().show("Error 5 opening key\r\n", "", mb_style::OkOnly, nullptr);
    const int ticksWhileOpen = ticks;
    const SeenBox seen = answerer.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(ticksWhileOpen, 0) << "the timer fell due ten times and waited";
    EXPECT_EQ(seen.text, L"Error 5 opening key\r\n");
    // MB_TOPMOST (see MessageBoxCall above) puts it on top on Windows; Wine ignores the flag.
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_FALSE(seen.otherWindowEnabled) << "the bar takes no clicks while the box is open";
    EXPECT_TRUE(::IsWindowEnabled(bar.hwnd()));
    EXPECT_TRUE(test::pumpUntil([&] { return ticks >= 2; }));
}

TEST(Win32MessageBox, ABoxOfAWindowIsOwnedByItAndHoldsIt) {
    TestWindow dialog;
    test::Yardstick yardstick(10);
    BoxAnswerer answerer(L"Settings", dialog.hwnd(), yardstick);
    Win32MessageBox().show("Top Story Hold Time\r\nmust not be less", "Settings",
                           mb_style::Exclamation, &dialog);
    const SeenBox seen = answerer.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, L"Top Story Hold Time\r\nmust not be less");
    EXPECT_EQ(seen.owner, dialog.hwnd());
    EXPECT_FALSE(seen.otherWindowEnabled);
    EXPECT_TRUE(::IsWindowEnabled(dialog.hwnd()));
}

} // namespace
} // namespace ticker
