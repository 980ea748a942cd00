#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ticker {

/// A periodic timer that raises its tick on the user-interface thread: an interval in
/// milliseconds and an on/off switch, both of which may change at any time, also inside its
/// own handler. A new timer is off, its interval 0. An interval of 0 or less never ticks.
/// Ticks are not counted up: one that falls due while the last one's handler still runs, or
/// while the `HandlerGate` holds the program's handlers back, runs once afterwards.
class Timer {
  public:
    virtual ~Timer() = default;
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Sets the period; a timer that is on starts a full new interval from now (a tick it kept
    /// back is dropped).
    virtual void setInterval(std::int32_t milliseconds) = 0;
    virtual std::int32_t interval() const = 0;
    /// Starts (a full interval from now) or stops the ticks; once stopped, no tick follows,
    /// not even one kept back. Enabling an enabled timer changes nothing.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    /// The handler runs once per period while enabled, never inside another handler.
    virtual void onTimer(std::function<void()> handler) = 0;
};

/// The millisecond timer object behind the reveal animation.
///
/// Created switched off. `setPeriod` and the two mode settings are given once,
/// before it is first switched on. While on, `onTick` runs every period on the
/// user-interface thread with the milliseconds elapsed since it was switched on; a tick due
/// while the `HandlerGate` holds the program's handlers back runs once afterwards.
class MillisecondTimer {
  public:
    virtual ~MillisecondTimer() = default;
    MillisecondTimer() = default;
    MillisecondTimer(const MillisecondTimer&) = delete;
    MillisecondTimer& operator=(const MillisecondTimer&) = delete;

    /// Below 1 ms, 1 ms; the platform's timers may not tick faster than their granularity.
    virtual void setPeriod(std::int32_t milliseconds) = 0;
    /// 1: keep the period precisely (no coalescing with other timers; the n-th tick never
    /// before n periods since the switch-on); 0: coarse.
    virtual void setPrecise(std::int32_t mode) = 0;
    /// 1: periodic ticks; 0: one tick per switch-on.
    virtual void setPeriodic(std::int32_t mode) = 0;
    /// True switches on (switching on while on keeps ticking, the elapsed time counting on
    /// from the first switch-on); False switches off, after which no tick follows, not even
    /// one kept back.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void onTick(std::function<void(std::int32_t milliseconds)> handler) = 0;
};

/// Makes the timers of the program, and reads the steady clock the program measures time by.
class TimerFactory {
  public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual std::unique_ptr<MillisecondTimer> createMillisecondTimer() = 0;
    /// Milliseconds on a clock that only goes forward, at a steady rate, and goes on while
    /// the machine sleeps or hibernates; nobody sets it, so the user's changes to the wall
    /// clock and summer time do not move it. Its zero is arbitrary. The server's time is
    /// carried forward on it between answers and the breaking-news window measured by it:
    /// after hours of sleep it has counted the hours, so the estimate of the server's time does
    /// not lag behind. (The standard library's steady clock stops while Linux sleeps.) A test's
    /// virtual clock gives its virtual time.
    virtual std::int64_t steadyMilliseconds() const = 0;

    /// The standard library's steady clock in milliseconds: for short measures, such as the
    /// time since the wipe began, that a sleep may cut.
    static std::int64_t steadyClockMilliseconds() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace ticker
