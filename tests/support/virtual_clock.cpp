#include "tests/support/virtual_clock.h"

#include <algorithm>

namespace ticker::test {

/// The form timer on virtual time.
class FakeTimer : public Timer {
  public:
    explicit FakeTimer(VirtualClock& clock)
        : clock_(clock), entry_(std::make_shared<VirtualClock::Entry>()) {
        entry_->fire = [this] {
            if (handler_) {
                handler_();
            }
        };
        clock_.entries_.push_back(entry_);
    }
    ~FakeTimer() override {
        entry_->armed = false;
        entry_->fire = nullptr;
    }

    void setInterval(std::int32_t ms) override {
        interval_ = ms;
        if (enabled_) {
            arm();
        }
    }
    std::int32_t interval() const override { return interval_; }
    void setEnabled(bool on) override {
        if (on && !enabled_) {
            enabled_ = true;
            arm();
        } else if (!on) {
            enabled_ = false;
            entry_->armed = false;
        }
    }
    bool enabled() const override { return enabled_; }
    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  private:
    void arm() {
        entry_->armed = interval_ > 0;
        entry_->period = interval_;
        entry_->due = clock_.now_ + interval_;
        entry_->order = ++clock_.sequence_;
    }

    VirtualClock& clock_;
    std::shared_ptr<VirtualClock::Entry> entry_;
    std::function<void()> handler_;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
};

/// The millisecond timer on virtual time.
class FakeMillisecondTimer : public MillisecondTimer {
  public:
    explicit FakeMillisecondTimer(VirtualClock& clock)
        : clock_(clock), entry_(std::make_shared<VirtualClock::Entry>()) {
        entry_->fire = [this] {
            if (!periodic_) {
                setEnabled(false);
            }
            if (handler_) {
                handler_(static_cast<std::int32_t>(clock_.now_ - startedAt_));
            }
        };
        clock_.entries_.push_back(entry_);
    }
    ~FakeMillisecondTimer() override {
        entry_->armed = false;
        entry_->fire = nullptr;
    }

    void setPeriod(std::int32_t ms) override { period_ = ms; }
    void setPrecise(std::int32_t) override {}
    void setPeriodic(std::int32_t mode) override { periodic_ = mode != 0; }
    void setEnabled(bool on) override {
        if (on && !enabled_) {
            enabled_ = true;
            startedAt_ = clock_.now_;
            entry_->armed = period_ > 0;
            entry_->period = period_;
            entry_->due = clock_.now_ + period_;
            entry_->order = ++clock_.sequence_;
        } else if (!on) {
            enabled_ = false;
            entry_->armed = false;
        }
    }
    bool enabled() const override { return enabled_; }
    void onTick(std::function<void(std::int32_t)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    VirtualClock& clock_;
    std::shared_ptr<VirtualClock::Entry> entry_;
    std::function<void(std::int32_t)> handler_;
    std::int32_t period_ = 0;
    bool periodic_ = true;
    bool enabled_ = false;
    std::int64_t startedAt_ = 0;
};

VirtualClock::VirtualClock() = default;
VirtualClock::~VirtualClock() = default;

std::unique_ptr<Timer> VirtualClock::createTimer() {
    return std::make_unique<FakeTimer>(*this);
}

std::unique_ptr<MillisecondTimer> VirtualClock::createMillisecondTimer() {
    return std::make_unique<FakeMillisecondTimer>(*this);
}

void VirtualClock::post(std::int64_t delay, std::function<void()> event) {
    auto entry = std::make_shared<Entry>();
    entry->armed = true;
    entry->due = now_ + delay;
    entry->order = ++sequence_;
    entry->period = 0;
    entry->fire = std::move(event);
    entries_.push_back(std::move(entry));
}

bool VirtualClock::fireNext(std::int64_t until) {
    std::shared_ptr<Entry> next;
    for (const auto& e : entries_) {
        if (e->armed && e->fire && e->due <= until &&
            (!next || e->due < next->due || (e->due == next->due && e->order < next->order))) {
            next = e;
        }
    }
    if (!next) {
        return false;
    }
    now_ = next->due;
    if (next->period > 0) {
        next->due += next->period;
        next->order = ++sequence_;
    } else {
        next->armed = false;
    }
    const auto fire = next->fire; // the handler may replace or drop the entry
    fire();
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
        return !e->fire || (!e->armed && e->period == 0 && e.use_count() == 1);
    });
    return true;
}

void VirtualClock::advance(std::int64_t milliseconds) {
    const std::int64_t until = now_ + milliseconds;
    while (fireNext(until)) {
    }
    now_ = until;
}

bool VirtualClock::advanceUntil(const std::function<bool()>& done, std::int64_t limit) {
    const std::int64_t until = now_ + limit;
    if (done()) {
        return true;
    }
    while (fireNext(until)) {
        if (done()) {
            return true;
        }
    }
    now_ = until;
    return done();
}

} // namespace ticker::test
