#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ticker::test {

/// Runs the event loop until `done` holds or `deadlineMs` have passed; returns
/// whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// A plain Qt timer outside the program's handler gate, counting its ticks: the
/// yardstick for "a timer did not tick while this one ticked n times".
class Yardstick {
  public:
    explicit Yardstick(int intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start(intervalMs);
    }
    /// Runs the event loop until this yardstick has ticked `n` more times.
    bool waitTicks(int n, int deadlineMs = 10000) {
        const int target = ticks + n;
        return waitUntil([&] { return ticks >= target; }, deadlineMs);
    }
    int ticks = 0;

  private:
    QTimer timer_;
};

} // namespace ticker::test
