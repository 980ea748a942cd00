#include "platform/qt/qt_timers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace ticker {

namespace {

/// A timer whose tick may fall due while the gate is closed: the tick is kept and runs
/// once, from the event loop, after the gate has opened.
class GateWaiter {
  public:
    virtual ~GateWaiter();
    /// The gate has opened: run the kept tick soon, from the event loop.
    void gateOpened();

  protected:
    /// True when a tick may run now; otherwise the tick is kept for when the gate opens.
    bool mayTick();
    /// Forgets a kept tick (the timer was stopped or restarted).
    void dropKeptTick() { pending_ = false; }
    /// One tick of the timer.
    virtual void tick() = 0;
    /// The object whose event loop runs the kept tick.
    virtual QObject* context() = 0;

  private:
    bool pending_ = false;
};

int gateClosings = 0;
std::vector<GateWaiter*> waiters;

void closeGate() {
    ++gateClosings;
}

void openGate() {
    if (--gateClosings > 0) {
        return;
    }
    std::vector<GateWaiter*> ready;
    ready.swap(waiters);
    for (GateWaiter* waiter : ready) {
        waiter->gateOpened();
    }
}

void wait(GateWaiter* waiter) {
    if (std::find(waiters.begin(), waiters.end(), waiter) == waiters.end()) {
        waiters.push_back(waiter);
    }
}

void stopWaiting(GateWaiter* waiter) {
    std::erase(waiters, waiter);
}

GateWaiter::~GateWaiter() {
    stopWaiting(this);
}

void GateWaiter::gateOpened() {
    QTimer::singleShot(0, context(), [this] {
        if (pending_) {
            tick();
        }
    });
}

bool GateWaiter::mayTick() {
    if (!HandlerGate::isOpen()) {
        pending_ = true;
        wait(this);
        return false;
    }
    dropKeptTick();
    return true;
}

/// Runs one tick handler with the gate closed.
template <typename Handler, typename... Args> void runGated(const Handler& handler, Args... args) {
    // A copy: the handler may release the timer that holds it.
    const Handler call = handler;
    closeGate();
    struct Reopen {
        ~Reopen() { openGate(); }
    } reopen;
    call(args...);
}

/// The classic form timer: an interval and an Enabled switch.
class QtTimer final : public Timer, private GateWaiter {
  public:
    QtTimer() {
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
            dropKeptTick();
        }
    }
    bool enabled() const override { return enabled_; }

    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  private:
    /// A full interval from now. An interval of 0 or less never ticks, as with the
    /// classic timer, instead of ticking on every pass of the event loop.
    void restart() {
        dropKeptTick();
        if (interval_ > 0) {
            timer_.start(interval_);
        } else {
            timer_.stop();
        }
    }

    void tick() override {
        if (!enabled_ || interval_ <= 0) {
            return;
        }
        if (!mayTick()) {
            return;
        }
        if (handler_) {
            runGated(handler_);
        }
    }

    QObject* context() override { return &timer_; }

    QTimer timer_;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::function<void()> handler_;
};

/// The animation's millisecond timer: ticks with the time since it was switched on.
class QtMillisecondTimer final : public MillisecondTimer, private GateWaiter {
  public:
    QtMillisecondTimer() {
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
        dropKeptTick();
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
    void tick() override {
        if (!enabled_) {
            return;
        }
        if (!mayTick()) {
            return;
        }
        if (!periodic_) {
            enabled_ = false; // one tick per switch-on
        }
        if (handler_) {
            runGated(handler_, static_cast<std::int32_t>(since_.elapsed()));
        }
    }

    QObject* context() override { return &timer_; }

    QTimer timer_;
    QElapsedTimer since_;
    std::int32_t period_ = 0;
    bool precise_ = false;
    bool periodic_ = true;
    bool enabled_ = false;
    std::function<void(std::int32_t)> handler_;
};

} // namespace

HandlerGate::Hold::Hold() {
    closeGate();
}
HandlerGate::Hold::~Hold() {
    openGate();
}

bool HandlerGate::isOpen() {
    return gateClosings == 0;
}

std::unique_ptr<Timer> QtTimerFactory::createTimer() {
    return std::make_unique<QtTimer>();
}

std::unique_ptr<MillisecondTimer> QtTimerFactory::createMillisecondTimer() {
    return std::make_unique<QtMillisecondTimer>();
}

} // namespace ticker
