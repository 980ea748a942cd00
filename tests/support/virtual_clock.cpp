/*
 * Runs a test event loop in which every timer tick and posted event is a shared Entry in one list.
 * fireNext picks the armed entry with the earliest due time, ties broken by order number, moves
 * `now_` to it and runs it. A native timer owns its Entry and re-arms it one period on each time
 * it fires, while a posted event disarms itself and gives up its callback. The program's Timer and
 * MillisecondTimer are the platform's gated timers built over these native timers, with every
 * handler routed through runHandler so nesting is counted. advance, advanceUntil and sleep drive
 * the list, and each fire is followed by erasing entries whose callback is gone.
 */
#include "tests/support/virtual_clock.h"

#include "platform/gated_timer.h"

#include <algorithm>

namespace ticker::test {

/// A native timer on virtual time: ticks every period from its start until stopped.
class VirtualNativeTimer final : public NativeTimer {
  public:
    // The entry is listed at once but stays unarmed until start, and the clock only fires entries
    // that are armed and still hold a callback.
    VirtualNativeTimer(VirtualClock& clock, std::function<void()> tick)
        : clock_(clock), entry_(std::make_shared<VirtualClock::Entry>()) {
        entry_->timer = true;
        entry_->fire = std::move(tick);
        clock_.entries_.push_back(entry_);
    }
    // Clearing the callback marks the entry for removal: fireNext erases it after its next fire
    // and timers() stops listing it. The list's shared_ptr keeps the entry itself valid meanwhile.
    ~VirtualNativeTimer() override {
        entry_->armed = false;
        entry_->fire = nullptr;
    }

    // The first tick comes one period after now, e.g. started at 1000 with 250 ms it fires at
    // 1250, 1500 and so on. The fresh order number puts it after entries already due at the same
    // time. The precise flag changes nothing on virtual time.
    void start(std::int32_t milliseconds, bool /*precise*/) override {
        entry_->armed = true;
        entry_->period = milliseconds;
        entry_->due = clock_.now_ + milliseconds;
        entry_->order = ++clock_.sequence_;
    }
    void stop() override { entry_->armed = false; }

  private:
    VirtualClock& clock_;
    std::shared_ptr<VirtualClock::Entry> entry_;
};

namespace {

// The factory captures the clock by reference, so the clock must outlive every timer made through
// it.
MakeNativeTimer nativeTimersOf(VirtualClock& clock) {
    return [&clock](std::function<void()> tick) -> std::unique_ptr<NativeTimer> {
        return std::make_unique<VirtualNativeTimer>(clock, std::move(tick));
    };
}

/// The program's periodic timer: the platforms' gated timer, its handler counted.
class VirtualTimer final : public Timer {
  public:
    explicit VirtualTimer(VirtualClock& clock)
        : clock_(clock), gated_(clock.runSoon(), nativeTimersOf(clock)) {}

    void setInterval(std::int32_t milliseconds) override { gated_.setInterval(milliseconds); }
    std::int32_t interval() const override { return gated_.interval(); }
    void setEnabled(bool enabled) override { gated_.setEnabled(enabled); }
    bool enabled() const override { return gated_.enabled(); }
    // Passing every tick through runHandler lets the clock note ticks that begin while another
    // handler is still running.
    void onTimer(std::function<void()> handler) override {
        gated_.onTimer([this, handler = std::move(handler)] { clock_.runHandler(handler); });
    }

  private:
    VirtualClock& clock_;
    GatedTimer gated_;
};

/// The program's millisecond timer: the platforms' gated one, its elapsed time read from
/// the virtual steady clock and its handler counted.
class VirtualMillisecondTimer final : public MillisecondTimer {
  public:
    // The gated timer reads its elapsed time from the virtual `now`, so elapsed values follow
    // virtual milliseconds only.
    explicit VirtualMillisecondTimer(VirtualClock& clock)
        : clock_(clock), gated_(clock.runSoon(), nativeTimersOf(clock),
                                [&clock] { return clock.steadyMilliseconds(); }) {}

    void setPeriod(std::int32_t milliseconds) override { gated_.setPeriod(milliseconds); }
    void setPrecise(std::int32_t mode) override { gated_.setPrecise(mode); }
    void setPeriodic(std::int32_t mode) override { gated_.setPeriodic(mode); }
    void setEnabled(bool on) override { gated_.setEnabled(on); }
    bool enabled() const override { return gated_.enabled(); }
    void onTick(std::function<void(std::int32_t)> handler) override {
        gated_.onTick([this, handler = std::move(handler)](std::int32_t elapsed) {
            clock_.runHandler([&] { handler(elapsed); });
        });
    }

  private:
    VirtualClock& clock_;
    GatedMillisecondTimer gated_;
};

} // namespace

VirtualClock::VirtualClock() = default;
VirtualClock::~VirtualClock() = default;

std::unique_ptr<Timer> VirtualClock::createTimer() {
    return std::make_unique<VirtualTimer>(*this);
}

std::unique_ptr<MillisecondTimer> VirtualClock::createMillisecondTimer() {
    return std::make_unique<VirtualMillisecondTimer>(*this);
}

// The entry is a one-shot: not a timer and period 0, so fireNext disarms it and moves its callback
// out when it fires. With delay 0 it runs at the current time, after any entries already due then,
// because its order number is newer.
void VirtualClock::post(std::int64_t delay, std::function<void()> event) {
    auto entry = std::make_shared<Entry>();
    entry->armed = true;
    entry->due = now_ + delay;
    entry->order = ++sequence_;
    entry->period = 0;
    entry->fire = std::move(event);
    entries_.push_back(std::move(entry));
}

// A task posted here runs at the current virtual time, but only after the event that posts it has
// returned, because fireNext picks it up on its next pass.
RunSoon VirtualClock::runSoon() {
    return [this](std::function<void()> task) { post(0, std::move(task)); };
}

// The Leave guard lowers the running count even if the handler throws, so a later handler is not
// wrongly counted as nested.
void VirtualClock::runHandler(const std::function<void()>& handler) {
    if (handlersRunning_ > 0) {
        ++nestedHandlers_;
    }
    ++handlersRunning_;
    struct Leave {
        int& running;
        ~Leave() { --running; }
    } leave{handlersRunning_};
    handler();
}

// Picks the armed entry with a callback that is due no later than `until`, with the smallest due
// time and then the smallest order. E.g. two entries due at 100 with orders 5 and 3 fire order 3
// first. Returns false when nothing is due.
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
    // Time never goes back: an entry already overdue, as after an advance inside an event, fires
    // at the current time.
    now_ = std::max(now_, next->due);
    ++fired_;
    std::function<void()> fire;
    // A timer is rescheduled before its tick runs, so a tick that stops or restarts the timer
    // overrides this.
    if (next->timer) {
        next->due += next->period;
        next->order = ++sequence_;
        fire = next->fire; // the tick may stop or destroy its own timer
    } else {
        next->armed = false;
        fire = std::move(next->fire);
        next->fire = nullptr;
    }
    fire();
    // Drops fired events and destroyed timers; stopped timers keep their callback and stay listed.
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->fire; });
    return true;
}

void VirtualClock::advance(std::int64_t milliseconds) {
    const std::int64_t until = now_ + milliseconds;
    // An event that waited for longer (a download inside it) leaves the clock later than
    // `until`: what fell due meanwhile runs before the call returns.
    while (fireNext(std::max(until, now_))) {
    }
    // Once nothing more is due, the clock stands at `until` even if no event fell exactly there.
    now_ = std::max(now_, until);
}

// `done` is checked before any event and after each one, so the advance stops at the first event
// that makes it hold. The limit counts from the start, e.g. with now 500 and limit 2000 nothing
// due after 2500 fires unless an event carried `now` further.
bool VirtualClock::advanceUntil(const std::function<bool()>& done, std::int64_t limit) {
    const std::int64_t until = now_ + limit;
    if (done()) {
        return true;
    }
    while (fireNext(std::max(until, now_))) {
        if (done()) {
            return true;
        }
    }
    now_ = std::max(now_, until);
    return done();
}

// Nothing fires during the sleep. Sorting first gives entries moved to the wake new order numbers
// in the order they fell due. E.g. sleeping 1000 ms from 200, an entry due at 300 becomes due at
// 1300 with ResumeWhereTheyStood, or at the wake time 1200 with DueFireAtOnce. A periodic timer
// therefore fires once at the wake, and entries due after the wake keep their times.
void VirtualClock::sleep(std::int64_t milliseconds, WakeUp wakeUp) {
    const std::int64_t wake = now_ + milliseconds;
    std::vector<std::shared_ptr<Entry>> waiting;
    for (const auto& e : entries_) {
        if (e->armed && e->fire) {
            waiting.push_back(e);
        }
    }
    std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
        return a->due < b->due || (a->due == b->due && a->order < b->order);
    });
    for (const auto& e : waiting) {
        if (wakeUp == WakeUp::ResumeWhereTheyStood) {
            e->due += milliseconds;
        } else if (e->due < wake) {
            e->due = wake;
            e->order = ++sequence_; // in the order they fell due
        }
    }
    now_ = wake;
}

// Lists each timer still alive, stopped ones included, in entries_ order; erase_if keeps the
// remaining entries in their order of creation.
std::vector<VirtualClock::TimerState> VirtualClock::timers() const {
    std::vector<TimerState> states;
    for (const auto& e : entries_) {
        if (e->timer && e->fire) {
            states.push_back({e->armed, e->due, e->period});
        }
    }
    return states;
}

// Counts one-shot events posted and not yet fired.
std::size_t VirtualClock::pendingEvents() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [](const auto& e) { return !e->timer && e->armed && e->fire; }));
}

} // namespace ticker::test
