#pragma once

#include "platform/handler_gate.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ticker::test {

/// Virtual time for tests: an event loop whose events fire when the test advances the
/// clock, in the order of their due times (ties in the order they were due), each seeing
/// `now()` at its own due time. The program's timers are the platforms' own gated timers
/// (`GatedTimer`, `GatedMillisecondTimer`) over native timers of this clock, so a tick that
/// falls due while the `HandlerGate` is closed waits and runs once after it opens, as on
/// every platform. The steady clock is the virtual time; it goes on while the machine
/// sleeps (`sleep`).
class VirtualClock : public TimerFactory {
  public:
    VirtualClock();
    ~VirtualClock() override;

    std::int64_t now() const { return now_; }
    std::int64_t steadyMilliseconds() const override { return now_; }
    /// Fires everything due up to now + `milliseconds`, then stands at that time. Called
    /// inside an event (a download that waits for the server), it fires the events due
    /// meanwhile there, as the platform's local event loop does.
    void advance(std::int64_t milliseconds);
    /// Advances until `done()` holds after some event, or `limit` milliseconds have
    /// passed; true when it held.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t limit);
    /// Runs `event` once, `delay` milliseconds from now.
    void post(std::int64_t delay, std::function<void()> event);
    /// The event loop's way to run something soon: after the event that asks, at this time.
    RunSoon runSoon();

    /// What the system does with the timers while the machine sleeps.
    enum class WakeUp {
        /// Every timer and event that fell due during the sleep fires once at the wake, as
        /// the Windows timers (on the biased interrupt time) do.
        DueFireAtOnce,
        /// Every timer and event stands still during the sleep and goes on from where it
        /// stood, as timers on a clock that stops in sleep (Linux's CLOCK_MONOTONIC) do.
        ResumeWhereTheyStood,
    };
    /// The machine sleeps for `milliseconds`: nothing fires meanwhile, the steady clock
    /// jumps by the sleep at the wake, and the timers go on as `wakeUp` says.
    void sleep(std::int64_t milliseconds, WakeUp wakeUp);

    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<MillisecondTimer> createMillisecondTimer() override;

    /// A native timer of this clock as it stands.
    struct TimerState {
        bool armed = false;
        std::int64_t due = 0;
        std::int64_t period = 0;
    };
    /// Every live native timer, in the order the timers were made.
    std::vector<TimerState> timers() const;
    /// The one-shot events waiting (answers on their way, calls kept at the gate).
    std::size_t pendingEvents() const;
    /// How many events have fired so far.
    std::uint64_t firedEvents() const { return fired_; }

    /// Runs one of the program's handlers, counting it: a handler that begins while
    /// another runs is noted in `nestedHandlers`.
    void runHandler(const std::function<void()>& handler);
    int nestedHandlers() const { return nestedHandlers_; }

    struct Entry;

  private:
    friend class VirtualNativeTimer;
    bool fireNext(std::int64_t until);

    std::int64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    std::uint64_t fired_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    int handlersRunning_ = 0;
    int nestedHandlers_ = 0;
};

/// A scheduled timer or one-shot event of the clock.
struct VirtualClock::Entry {
    bool armed = false;
    bool timer = false; ///< a native timer's, kept while the timer lives
    std::int64_t due = 0;
    std::uint64_t order = 0;
    std::int64_t period = 0; ///< 0: one shot
    std::function<void()> fire;
};

} // namespace ticker::test
