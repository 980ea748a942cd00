// How long the bar can go unpainted while the feed downloads from a server that drips its
// answer, one byte a second for 10 s. On a private X server, another program puts a window
// over the bar and takes it away again, over and over during the download, and each time
// watches the screen until the bar is back: the time from the window going to the bar's
// pixels being whole again. The download runs from a timer handler of the program's own, as
// the program's downloads do. Also printed: the longest gap between the ticks of a plain
// 10 ms Qt timer, the event loop's own stall.
//
// Usage: event_loop_block [SECONDS]   (how long the server drips, default 10)
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/support/local_servers.h"
#include "tests/x11/x11_desktop.h"
#include "window/bar_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ticker::test::OtherClient;
using ticker::test::ScreenArea;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr std::int32_t kTwips = 15;

double milliseconds(std::chrono::microseconds t) {
    return static_cast<double>(t.count()) / 1000.0;
}

/// Runs the event loop until `done` holds, looking every 10 ms.
void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    look.start(10);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    ticker::test::PrivateXServer display(kScreenWidth, kScreenHeight);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    ticker::test::LocalHttpServer server;
    server.serve("/news/rss.php", {.body = std::string(static_cast<std::size_t>(seconds) + 1, 'x'),
                                   .dripBytes = 1,
                                   .dripPause = 1000ms});

    // The bar as it sits at the bottom of the screen, with a headline on it.
    ticker::QtTextMeasurer measurer;
    ticker::BarModel model(measurer);
    model.setBackground(ticker::rgb(20, 56, 104));
    model.setCaption(ticker::ElementId::Headline, "A HEADLINE WHILE THE FEED DOWNLOADS");
    struct : ticker::BarEvents {
        void mouseDown(double, double, std::int16_t, std::int16_t) override {}
        void mouseUp(double, double, std::int16_t, std::int16_t) override {}
        void mouseMove(double, double, std::int16_t, std::int16_t) override {}
        void keyUp(std::int16_t, std::int16_t) override {}
        void systemClose() override {}
    } events;
    const ScreenArea barArea{0, kScreenHeight - ticker::kBarInnerHeight, kScreenWidth,
                             ticker::kBarInnerHeight};
    ticker::QtBarWindow bar;
    bar.attach(model, events);
    bar.move(barArea.x * kTwips, barArea.y * kTwips, barArea.width * kTwips,
             barArea.height * kTwips);
    bar.show();

    // The bar's pixels once painted and steady.
    OtherClient screen;
    std::vector<std::uint32_t> painted;
    runUntil([&] {
        std::vector<std::uint32_t> now = screen.pixels(barArea);
        const bool steady = bar.paintedRevision() == model.revision() && now == painted;
        painted = std::move(now);
        return steady;
    });

    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longestBeatGap = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestBeatGap = std::max(longestBeatGap, now - lastBeat);
        lastBeat = now;
    });

    std::atomic<bool> downloading{false};
    std::atomic<bool> measured{false};
    std::vector<std::chrono::microseconds> repaints;
    bool neverRepainted = false;
    std::thread other([&] {
        while (!downloading) {
            std::this_thread::sleep_for(1ms);
        }
        OtherClient window;
        const std::vector<std::uint32_t> covered(painted.size(), 0xff00ff);
        while (downloading) {
            window.cover(barArea);
            window.waitForPixels(barArea, covered, 5s);
            window.uncover();
            const auto repainted = window.waitForPixels(barArea, painted, 30s);
            if (!repainted) {
                neverRepainted = true;
                break;
            }
            repaints.push_back(*repainted);
            std::this_thread::sleep_for(100ms); // the next window comes a little later
        }
        measured = true;
    });

    ticker::QtTimerFactory timers;
    const std::unique_ptr<ticker::Timer> news = timers.createTimer();
    ticker::FetchResult result;
    qint64 downloadMs = 0;
    news->setInterval(200);
    news->onTimer([&] {
        news->setEnabled(false);
        QElapsedTimer took;
        took.start();
        downloading = true;
        result = ticker::QtHttpFetch().fetch(server.url("/news/rss.php"));
        downloading = false;
        downloadMs = took.elapsed();
    });
    lastBeat = clock.elapsed();
    beat.start(10);
    news->setEnabled(true);
    runUntil([&] { return measured.load(); });
    other.join();
    beat.stop();

    std::sort(repaints.begin(), repaints.end());
    std::printf("download from a server that drips a byte a second: %s after %lld ms%s%s\n",
                result.ok ? "done" : "failed", static_cast<long long>(downloadMs),
                result.ok ? "" : ": ", result.ok ? "" : result.error.c_str());
    if (repaints.empty()) {
        std::printf("the bar was never painted again after a window over it went away\n");
        return 1;
    }
    std::printf("bar painted again after a window over it went away, %zu times during the "
                "download: median %.1f ms, longest %.1f ms (target under 100 ms: %s)%s\n",
                repaints.size(), milliseconds(repaints[repaints.size() / 2]),
                milliseconds(repaints.back()),
                !neverRepainted && milliseconds(repaints.back()) < 100 ? "met" : "missed",
                neverRepainted ? " (then not at all within 30 s)" : "");
    std::printf("longest gap between the ticks of a plain 10 ms Qt timer: %lld ms\n",
                static_cast<long long>(longestBeatGap));
    return 0;
}
