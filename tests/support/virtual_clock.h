#pragma once

#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ticker::test {

/// Virtual time for tests: timers made by this clock fire when the test advances
/// the clock, in the order of their due times (ties in the order they were due),
/// each handler seeing `now()` at its own due time.
class VirtualClock : public TimerFactory {
  public:
    VirtualClock();
    ~VirtualClock() override;

    std::int64_t now() const { return now_; }
    std::int64_t steadyMilliseconds() const override { return now_; }
    /// Fires everything due up to now + `milliseconds`, then stands at that time.
    void advance(std::int64_t milliseconds);
    /// Advances until `done()` holds after some event, or `limit` milliseconds have
    /// passed; true when it held.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t limit);
    /// Runs `event` once, `delay` milliseconds from now.
    void post(std::int64_t delay, std::function<void()> event);

    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<MillisecondTimer> createMillisecondTimer() override;

    struct Entry;

  private:
    friend class FakeTimer;
    friend class FakeMillisecondTimer;
    bool fireNext(std::int64_t until);

    std::int64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

/// A scheduled timer or one-shot event of the clock.
struct VirtualClock::Entry {
    bool armed = false;
    std::int64_t due = 0;
    std::uint64_t order = 0;
    std::int64_t period = 0; ///< 0: one shot
    std::function<void()> fire;
};

} // namespace ticker::test
