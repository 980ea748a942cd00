// The program's download as the bar lives through it: the window goes on painting while the
// download waits for a slow server, and no handler of the program runs inside it.
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/local_servers.h"
#include "window/bar_model.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

constexpr std::int32_t kTwips = 15;

/// Counts the bar's paints, telling those made while the download waited.
class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget& widget, const bool& downloading) : downloading_(downloading) {
        widget.installEventFilter(this);
    }
    int paintsWhileDownloading = 0;
    int paints = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintsWhileDownloading += downloading_ ? 1 : 0;
        }
        return false;
    }

  private:
    const bool& downloading_;
};

/// Reports the bar's events with whether the download was running.
class Events : public BarEvents {
  public:
    explicit Events(const bool& downloading) : downloading_(downloading) {}
    void mouseDown(double, double, std::int16_t, std::int16_t) override {}
    void mouseUp(double, double, std::int16_t, std::int16_t) override {}
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override { closes.push_back(downloading_); }
    std::vector<bool> closes;

  private:
    const bool& downloading_;
};

/// The bar, a heartbeat timer of the program's own, and a news timer whose handler downloads
/// the feed from a server that drips it, as the program's handlers do.
class DownloadWaitTest : public ::testing::Test {
  protected:
    DownloadWaitTest() {
        // 12 bytes a tenth of a second apart: the download waits over a second.
        server.serve("/news/rss.php",
                     {.body = "<rss>12345</rss>", .dripBytes = 1, .dripPause = 80ms});
        bar.attach(model, events);
        bar.move(0, 900 * kTwips, 400 * kTwips, kBarInnerHeight * kTwips);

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

    /// Starts the download from the news timer and runs the event loop until it is over.
    void download() {
        heartbeat->setEnabled(true);
        news->setEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        ASSERT_TRUE(result->ok) << result->error;
        EXPECT_EQ(result->body, "<rss>12345</rss>");
    }

    test::LocalHttpServer server;
    QtTextMeasurer measurer;
    BarModel model{measurer};
    bool downloading = false;
    Events events{downloading};
    QtBarWindow bar;
    QtTimerFactory timers;
    std::unique_ptr<Timer> heartbeat = timers.createTimer();
    std::unique_ptr<Timer> news = timers.createTimer();
    std::vector<bool> heartbeats;
    std::optional<FetchResult> result;
};

TEST_F(DownloadWaitTest, TheBarIsExposedAndPaintedWhileTheDownloadWaitsAndTimersWaitForIt) {
    PaintWatch watch(bar, downloading);
    // The window system, which no handler gate holds: it maps the bar once the download has
    // begun, and the bar's expose and first paint come during the wait.
    test::Yardstick outside(10);
    QTimer mapper;
    QObject::connect(&mapper, &QTimer::timeout, [&] {
        if (downloading && !bar.isVisible()) {
            bar.show();
        }
    });
    mapper.start(20);

    const int outsideTicksBefore = outside.ticks;
    download();
    EXPECT_GE(outside.ticks - outsideTicksBefore, 20) << "the event loop turned during the wait";
    EXPECT_TRUE(bar.isVisible());
    EXPECT_GE(watch.paintsWhileDownloading, 1);

    // The heartbeat fell due many times meanwhile; it ticks again only afterwards.
    ASSERT_TRUE(waitUntil([&] { return heartbeats.size() >= 3; }));
    for (const bool duringDownload : heartbeats) {
        EXPECT_FALSE(duringDownload);
    }
}

TEST_F(DownloadWaitTest, ACloseAskedForDuringTheDownloadRunsRightAfterIt) {
    bar.show();
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (downloading) {
            bar.close();
        } else {
            closer.start(10);
        }
    });
    closer.start(10);

    download();
    // Reported after the download, from the event loop, without anything else happening.
    ASSERT_TRUE(waitUntil([&] { return !events.closes.empty(); }));
    EXPECT_EQ(events.closes, std::vector<bool>{false});
}

} // namespace
} // namespace ticker
