/*
 * Builds the gated timers over `QTimer`. Both factory methods hand `makeNativeTimer` to the gated
 * class, which supplies the tick; the timer's timeout calls that tick directly.
 */
#include "platform/qt/qt_timers.h"

#include "platform/gated_timer.h"
#include "platform/qt/qt_run_soon.h"

#include <QTimer>

#include <ctime>
#include <functional>
#include <utility>

namespace ticker {

namespace {

/// A `QTimer` as the gated timers' native timer.
class QtNativeTimer final : public NativeTimer {
  public:
    explicit QtNativeTimer(std::function<void()> tick) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }

    void start(std::int32_t milliseconds, bool precise) override {
        // A precise start asks for `Qt::PreciseTimer`; otherwise Qt may shift the timeout to group
        // it with others.
        timer_.setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_.start(milliseconds);
    }
    void stop() override { timer_.stop(); }

  private:
    QTimer timer_;
};

std::unique_ptr<NativeTimer> makeNativeTimer(std::function<void()> tick) {
    return std::make_unique<QtNativeTimer>(std::move(tick));
}

} // namespace

std::unique_ptr<Timer> QtTimerFactory::createTimer() {
    return std::make_unique<GatedTimer>(qtRunSoon(), makeNativeTimer);
}

std::unique_ptr<MillisecondTimer> QtTimerFactory::createMillisecondTimer() {
    return std::make_unique<GatedMillisecondTimer>(qtRunSoon(), makeNativeTimer);
}

std::int64_t QtTimerFactory::steadyMilliseconds() const {
#ifdef CLOCK_BOOTTIME
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        // Nanoseconds are truncated: tv_sec 12 and tv_nsec 345678901 give 12000 + 345 = 12345.
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
#endif
    // Reached when the system has no `CLOCK_BOOTTIME` or `clock_gettime` fails.
    return steadyClockMilliseconds();
}

} // namespace ticker
