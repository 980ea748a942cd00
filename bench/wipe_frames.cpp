// What one frame of the reveal wipe costs: the bar as the program shows it, 1280 pixels wide
// at the bottom of a private X server, wipes a headline and its description away again and
// again on the real 25 ms timer, and each wipe's processor time is read for the bar's
// process (every thread) and for the X server, from switching the wipe on until its last
// frame is on screen. Printed per frame, as the median over the wipes.
//
// Run under callgrind, it counts the instructions of the wipes alone (neither start-up nor
// the stories between the wipes), which unlike times does not depend on the machine's load:
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no bench/wipe_frames 5
//
// Usage: wipe_frames [WIPES]   (default 20)
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/x11/x11_desktop.h"
#include "window/bar_model.h"
#include "window/bar_scheme.h"
#include "window/headline_presenter.h"
#include "window/reveal_wipe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr std::int32_t kTwips = 15;
constexpr int kFramesPerWipe = 31;

/// Processor time of this process so far, every thread, in microseconds.
double processMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

/// Processor time of another process so far, every thread, in microseconds (schedstat).
double otherMicroseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds / 1e3;
}

/// How often this process's threads went to sleep so far (voluntary context switches): each
/// is a wake-up later, and a wake-up costs the processor more than most frames' work.
long sleeps() {
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

/// Runs the event loop until `done` holds, looking every millisecond.
void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    look.start(1);
    loop.exec();
}

/// Runs the event loop for `ms` milliseconds.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    using namespace ticker;
    const int wipes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    test::PrivateXServer display(kScreenWidth, kScreenHeight);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    // The bar and a story on it, as the program lays them out.
    QtTextMeasurer measurer;
    BarModel model(measurer);
    BarScheme scheme;
    applyColourScheme(scheme, model);
    setFontNames(scheme);
    fitHeadlineStrip(model, kScreenWidth);
    struct : BarEvents {
        void mouseDown(double, double, std::int16_t, std::int16_t) override {}
        void mouseUp(double, double, std::int16_t, std::int16_t) override {}
        void mouseMove(double, double, std::int16_t, std::int16_t) override {}
        void keyUp(std::int16_t, std::int16_t) override {}
        void systemClose() override {}
    } events;
    QtBarWindow bar;
    bar.attach(model, events);
    bar.move(0, (kScreenHeight - kBarInnerHeight) * kTwips, kScreenWidth * kTwips,
             kBarInnerHeight * kTwips);
    bar.show();

    RevealWipe wipe(model, scheme);
    QtTimerFactory timers;
    wipe.createTimer(timers);
    std::uint64_t told = 0;
    const auto tell = [&] {
        if (model.revision() != told) {
            told = model.revision();
            bar.modelChanged();
        }
    };
    int frames = 0;
    std::vector<double> durations;
    QElapsedTimer wipeClock;
    QEventLoop wiping;
    wipe.TimerAnim()->onTick([&](std::int32_t) {
        ++frames;
        wipe.TimerAnim_Timer(false);
        tell();
        if (!wipe.TimerAnim()->enabled()) {
            durations.push_back(static_cast<double>(wipeClock.nsecsElapsed()) / 1e6);
            // The last frame is painted and on the X server's screen well within this.
            QTimer::singleShot(20, &wiping, &QEventLoop::quit);
        }
    });
    const auto showStory = [&](int n) {
        setStoryPointers(model);
        coverBands(model);
        showHeadline(model, scheme,
                     "STORY NUMBER " + std::to_string(n) + " OF THE BENCHMARK WITH A REAL LENGTH",
                     false);
        showDescription(model, scheme,
                        "A description of the story, as long as the descriptions of a real "
                        "feed tend to be.",
                        kScreenWidth);
        tell();
    };
    const auto painted = [&] { return bar.paintedRevision() == model.revision(); };

    std::vector<double> ownPerFrame;
    std::vector<double> serverPerFrame;
    std::vector<double> sleepsPerFrame;
    CALLGRIND_START_INSTRUMENTATION;
    for (int n = 0; n < wipes; ++n) {
        // A new story, painted and at rest; only then the wipe.
        showStory(n);
        runUntil(painted);
        runFor(50);
        frames = 0;
        const double own0 = processMicroseconds();
        const double server0 = otherMicroseconds(display.pid());
        const long sleeps0 = sleeps();
        CALLGRIND_TOGGLE_COLLECT;
        wipeClock.start();
        wipe.switchOn();
        wiping.exec();
        CALLGRIND_TOGGLE_COLLECT;
        const double own = processMicroseconds() - own0;
        const double server = otherMicroseconds(display.pid()) - server0;
        const long slept = sleeps() - sleeps0;
        if (!painted()) {
            std::fprintf(stderr, "wipe_frames: the last frame was not painted\n");
            return 1;
        }
        if (frames != kFramesPerWipe) {
            std::fprintf(stderr, "wipe_frames: a wipe took %d frames, not %d\n", frames,
                         kFramesPerWipe);
            return 1;
        }
        ownPerFrame.push_back(own / frames);
        serverPerFrame.push_back(server / frames);
        sleepsPerFrame.push_back(static_cast<double>(slept) / frames);
    }
    CALLGRIND_DUMP_STATS_AT("wipes");
    CALLGRIND_STOP_INSTRUMENTATION;

    std::printf("wipe frame: %d wipes of %d frames; per frame, median: processor time of the "
                "bar's process %.0f us and of the X server %.0f us; the bar's threads went to "
                "sleep %.1f times\n",
                wipes, kFramesPerWipe, median(ownPerFrame), median(serverPerFrame),
                median(sleepsPerFrame));
    std::printf("wipe on the bar: switching the timer on to the tick that switches it off, "
                "fastest %.1f ms, median %.1f ms (ideal %d ms)\n",
                *std::min_element(durations.begin(), durations.end()), median(durations),
                kFramesPerWipe * 25);
    return 0;
}
