#include "platform/qt/qt_timers.h"

#include "platform/qt/qt_run_soon.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace ticker {

namespace {

/// Runs one tick handler with the gate closed.
template <typename Handler, typename... Args> void runGated(const Handler& handler, Args... args) {
    // A copy: the handler may release the timer that holds it.
    const Handler call = handler;
    const HandlerGate::Hold hold;
    call(args...);
}

/// A form's timer control: an interval and an Enabled switch.
class QtTimer final : public Timer, private GatedCaller {
  public:
    QtTimer() : GatedCaller(qtRunSoon()) {
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void setInterval(std::int32_t milliseconds) override {
        interval_ = milliseconds;
        if (enabled_) {
            restart();
        }
    }
    std::int32_t interval() const override { return interval_; }

    void setEnabled(bool enabled) override {
        if (enabled == enabled_) {
            return;
        }
        enabled_ = enabled;
        if (enabled_) {
            restart();
        } else {
            timer_.stop();
            dropKeptCall();
        }
    }
    bool enabled() const override { return enabled_; }

    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  private:
    /// A full interval from now. An interval of 0 or less never ticks, as with a form's
    /// timer control, instead of ticking on every pass of the event loop.
    void restart() {
        dropKeptCall();
        if (interval_ > 0) {
            timer_.start(interval_);
        } else {
            timer_.stop();
        }
    }

    void retryKeptCall() override { tick(); }

    void tick() {
        if (!enabled_ || interval_ <= 0) {
            return;
        }
        if (!mayCall()) {
            return;
        }
        if (handler_) {
            runGated(handler_);
        }
    }

    QTimer timer_;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::function<void()> handler_;
};

/// The animation's millisecond timer: ticks with the time since it was switched on.
class QtMillisecondTimer final : public MillisecondTimer, private GatedCaller {
  public:
    QtMillisecondTimer() : GatedCaller(qtRunSoon()) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void setPeriod(std::int32_t milliseconds) override { period_ = milliseconds; }
    void setPrecise(std::int32_t mode) override { precise_ = mode != 0; }
    void setPeriodic(std::int32_t mode) override { periodic_ = mode != 0; }

    void setEnabled(bool on) override {
        if (on == enabled_) {
            return;
        }
        enabled_ = on;
        dropKeptCall();
        if (!on) {
            timer_.stop();
            return;
        }
        since_.start();
        timer_.setTimerType(precise_ ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_.setSingleShot(!periodic_);
        // A period under 1 ms would tick on every pass of the event loop.
        timer_.start(std::max<std::int32_t>(period_, 1));
    }
    bool enabled() const override { return enabled_; }

    void onTick(std::function<void(std::int32_t)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    void retryKeptCall() override { tick(); }

    void tick() {
        if (!enabled_) {
            return;
        }
        if (!mayCall()) {
            return;
        }
        if (!periodic_) {
            enabled_ = false; // one tick per switch-on
        }
        if (handler_) {
            runGated(handler_, static_cast<std::int32_t>(since_.elapsed()));
        }
    }

    QTimer timer_;
    QElapsedTimer since_;
    std::int32_t period_ = 0;
    bool precise_ = false;
    bool periodic_ = true;
    bool enabled_ = false;
    std::function<void(std::int32_t)> handler_;
};

} // namespace

std::unique_ptr<Timer> QtTimerFactory::createTimer() {
    return std::make_unique<QtTimer>();
}

std::unique_ptr<MillisecondTimer> QtTimerFactory::createMillisecondTimer() {
    return std::make_unique<QtMillisecondTimer>();
}

} // namespace ticker
