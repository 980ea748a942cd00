// The program's download as the bar lives through it: windows go on painting while the
// download waits for a slow server; clicks, keys, close requests and a quit wait in the queue
// until it is over, and no handler of the program runs inside it.
#include "platform/win32/win32_http_fetch.h"
#include "platform/win32/win32_timers.h"
#include "tests/support/local_servers.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;

/// A window as the bar is one (a pop-up, not in the task bar) that notes its paints and the
/// input it is given, each with whether the download was running.
class WatchedWindow {
  public:
    explicit WatchedWindow(const std::atomic<bool>& downloading) : downloading_(downloading) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &WatchedWindow::windowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TickerTestWatchedWindow";
        ::RegisterClassExW(&windowClass);
        hwnd_ =
            ::CreateWindowExW(WS_EX_TOOLWINDOW, L"TickerTestWatchedWindow", L"watched", WS_POPUP, 0,
                              900, 400, 30, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
        ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
    ~WatchedWindow() { ::DestroyWindow(hwnd_); }
    WatchedWindow(const WatchedWindow&) = delete;
    WatchedWindow& operator=(const WatchedWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

    struct Input {
        UINT message;
        bool duringDownload;
        bool operator==(const Input&) const = default;
    };
    std::vector<Input> input;
    int paints = 0;
    int paintsWhileDownloading = 0;

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<WatchedWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr) {
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            ::BeginPaint(hwnd, &paint);
            ::EndPaint(hwnd, &paint);
            ++self->paints;
            self->paintsWhileDownloading += self->downloading_ ? 1 : 0;
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_KEYDOWN:
        case WM_CLOSE:
        case WM_SYSCOMMAND:
            self->input.push_back({message, self->downloading_});
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    const std::atomic<bool>& downloading_;
    HWND hwnd_ = nullptr;
};

/// The processor time this thread has used, in microseconds.
std::int64_t threadBusyTime() {
    FILETIME created;
    FILETIME ended;
    FILETIME kernel;
    FILETIME user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10;
}

TEST(Win32DownloadWait, WindowsPaintWhileTheDownloadWaitsAndInputAndTimersWaitForIt) {
    test::LocalHttpServer server;
    // 16 bytes an eighth of a second apart: the download waits two seconds.
    server.serve("/news/rss.php", {.body = "<rss>12345</rss>", .dripBytes = 1, .dripPause = 125ms});
    std::atomic<bool> downloading{false};
    WatchedWindow window(downloading);
    ASSERT_TRUE(test::pumpUntil([&] { return window.paints >= 1; })) << "the first paint";

    Win32TimerFactory timers;
    auto heartbeat = timers.createTimer();
    auto news = timers.createTimer();
    std::vector<bool> heartbeats;
    std::optional<FetchResult> result;
    bool quitKept = false;
    test::Yardstick outside(10);
    int ticksWhileDownloading = 0;
    double busyShare = 0;
    heartbeat->setInterval(10);
    heartbeat->onTimer([&] { heartbeats.push_back(downloading); });
    news->setInterval(10);
    news->onTimer([&] {
        news->setEnabled(false);
        downloading = true;
        const int ticksBefore = outside.ticks;
        const auto started = std::chrono::steady_clock::now();
        const std::int64_t busyBefore = threadBusyTime();
        result = Win32HttpFetch().fetch(server.url("/news/rss.php"));
        busyShare = static_cast<double>(threadBusyTime() - busyBefore) /
                    std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
        ticksWhileDownloading = outside.ticks - ticksBefore;
        downloading = false;
        MSG quit;
        quitKept = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    });

    // The user and the system, from another thread, while the download runs: the window
    // needs painting, is clicked, gets a key, is asked to close from its menu and directly,
    // and the program to quit.
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread user([&] {
        test::waitUntil([&] { return downloading.load(); }, 10s);
        ::InvalidateRect(window.hwnd(), nullptr, FALSE);
        ::PostMessageW(window.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessageW(window.hwnd(), WM_KEYDOWN, VK_F1, 0);
        ::PostMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ::PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
        ::PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    });

    const int paintsBefore = window.paints;
    heartbeat->setEnabled(true);
    news->setEnabled(true);
    ASSERT_TRUE(test::pumpUntil([&] { return result.has_value(); }, 20s));
    user.join();
    ASSERT_TRUE(result->ok) << result->error;
    EXPECT_EQ(result->body, "<rss>12345</rss>");

    EXPECT_GE(window.paintsWhileDownloading, 1);
    EXPECT_GE(ticksWhileDownloading, 20) << "the wait served the system's timers";
    // The wait sleeps until something comes: messages left in the queue do not wake it.
    EXPECT_LT(busyShare, 0.5);
    EXPECT_GT(window.paints, paintsBefore);
    EXPECT_TRUE(quitKept) << "the quit waited for the program's loop";
    // The input came after the download, in its order, each once.
    ASSERT_TRUE(test::pumpUntil([&] { return window.input.size() >= 4; }));
    using Input = WatchedWindow::Input;
    EXPECT_EQ(window.input, (std::vector<Input>{{WM_LBUTTONDOWN, false},
                                                {WM_KEYDOWN, false},
                                                {WM_SYSCOMMAND, false},
                                                {WM_CLOSE, false}}));
    // The heartbeat fell due many times meanwhile; it ticks again only afterwards.
    ASSERT_TRUE(test::pumpUntil([&] { return heartbeats.size() >= 3; }));
    for (const bool duringDownload : heartbeats) {
        EXPECT_FALSE(duringDownload);
    }
    std::cout << "[download wait] " << window.paintsWhileDownloading << " paints, the system's "
              << "10 ms timer ticked " << ticksWhileDownloading << " times, the thread busy "
              << busyShare * 100 << " % of the time\n";
}

} // namespace
} // namespace ticker
