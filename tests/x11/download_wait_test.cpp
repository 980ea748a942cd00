// The download's wait as the desktop sees it, on a real X server: the bar is painted again
// when a window over it goes away, and the program's timers, the user's clicks and the
// window manager's close request all wait until the download is over, then come at once.
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/local_servers.h"
#include "tests/x11/x11_desktop.h"
#include "window/bar_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::OtherClient;
using test::ScreenArea;
using test::waitUntil;

constexpr std::int32_t kTwips = 15;
constexpr ScreenArea kBar{0, 900, 400, kBarInnerHeight};

/// The bar's events, each with whether the download was running when it came.
class Events : public BarEvents {
  public:
    explicit Events(const std::atomic<bool>& downloading) : downloading_(downloading) {}
    void mouseDown(double, double, std::int16_t, std::int16_t) override { record("down"); }
    void mouseUp(double, double, std::int16_t, std::int16_t) override { record("up"); }
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override { record("close"); }
    /// "down", "up", "close", with " during the download" when it was.
    std::vector<std::string> calls;

  private:
    void record(const char* what) {
        calls.push_back(std::string(what) + (downloading_ ? " during the download" : ""));
    }
    const std::atomic<bool>& downloading_;
};

/// The bar on screen, a heartbeat timer of the program's own and a news timer whose handler
/// downloads the feed from a server that drips it for about two seconds.
class DownloadWaitOnX11 : public ::testing::Test {
  protected:
    DownloadWaitOnX11() {
        server.serve("/news/rss.php",
                     {.body = "<rss>1234567890</rss>", .dripBytes = 1, .dripPause = 100ms});
        model.setBackground(rgb(20, 56, 104));
        bar.attach(model, events);
        bar.move(kBar.x * kTwips, kBar.y * kTwips, kBar.width * kTwips, kBar.height * kTwips);
        bar.show();

        heartbeat->setInterval(10);
        heartbeat->onTimer([this] { heartbeats.push_back(downloading); });
        news->setInterval(10);
        news->onTimer([this] {
            news->setEnabled(false);
            downloading = true;
            result = QtHttpFetch().fetch(server.url("/news/rss.php"));
            downloading = false;
        });
    }

    /// What the screen shows of the painted bar, once it stays the same.
    std::vector<std::uint32_t> paintedBar() {
        std::vector<std::uint32_t> last;
        EXPECT_TRUE(waitUntil(
            [&] {
                std::vector<std::uint32_t> now = screen.pixels(kBar);
                const bool same = bar.paintedRevision() == model.revision() && now == last;
                last = std::move(now);
                return same;
            },
            5000));
        return last;
    }

    /// Starts the download from the news timer; `meanwhile` runs on a thread of its own, as
    /// another program does, once the download has begun. Returns when both are over.
    void downloadWhile(const std::function<void()>& meanwhile) {
        std::atomic<bool> otherDone{false};
        std::thread other([&] {
            waitUntil([&] { return downloading.load(); }, 10s);
            meanwhile();
            otherDone = true;
        });
        heartbeat->setEnabled(true);
        news->setEnabled(true);
        // The event loop runs on meanwhile, as the program's does.
        const bool done = waitUntil([&] { return result.has_value() && otherDone; }, 30000);
        other.join();
        ASSERT_TRUE(done);
        ASSERT_TRUE(result->ok) << result->error;
        EXPECT_EQ(result->body, "<rss>1234567890</rss>");
    }

    test::LocalHttpServer server;
    QtTextMeasurer measurer;
    BarModel model{measurer};
    std::atomic<bool> downloading{false};
    Events events{downloading};
    QtBarWindow bar;
    OtherClient screen;
    QtTimerFactory timers;
    std::unique_ptr<Timer> heartbeat = timers.createTimer();
    std::unique_ptr<Timer> news = timers.createTimer();
    std::vector<bool> heartbeats;
    std::optional<FetchResult> result;
};

TEST_F(DownloadWaitOnX11, AWindowTakenOffTheBarLeavesItPaintedWhileTimersWaitForTheDownload) {
    const std::vector<std::uint32_t> painted = paintedBar();
    std::optional<std::chrono::microseconds> repainted;
    bool coverShown = false;
    bool repaintedDuringTheDownload = false;
    downloadWhile([&] {
        OtherClient other;
        other.cover(kBar);
        coverShown =
            other.waitForPixels(kBar, std::vector<std::uint32_t>(painted.size(), 0xff00ff), 5s)
                .has_value();
        other.uncover();
        repainted = other.waitForPixels(kBar, painted, 10s);
        repaintedDuringTheDownload = downloading;
    });
    ASSERT_TRUE(coverShown);
    ASSERT_TRUE(repainted) << "the bar was never painted again";
    EXPECT_TRUE(repaintedDuringTheDownload)
        << "painted again only after the download, " << repainted->count() << " us later";

    ASSERT_TRUE(waitUntil([&] { return heartbeats.size() >= 3; }));
    for (const bool duringDownload : heartbeats) {
        EXPECT_FALSE(duringDownload);
    }
}

TEST_F(DownloadWaitOnX11, AClickDuringTheDownloadReachesTheProgramRightAfterIt) {
    paintedBar();
    downloadWhile([&] { test::clickAt(kBar.x + 200, kBar.y + 10); });
    ASSERT_TRUE(waitUntil([&] { return events.calls.size() >= 2; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down", "up"}));
}

TEST_F(DownloadWaitOnX11, TheWindowManagersCloseDuringTheDownloadReachesTheProgramRightAfterIt) {
    paintedBar();
    const unsigned long window = bar.winId();
    downloadWhile([&] { OtherClient().askToClose(window); });
    ASSERT_TRUE(waitUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(events.calls, std::vector<std::string>{"close"});
}

} // namespace
} // namespace ticker
