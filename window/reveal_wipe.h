#pragma once

#include <cstdint>
#include <memory>

namespace ticker {

class BarModel;
struct BarScheme;
class MillisecondTimer;
class TimerFactory;

/// The reveal wipe: two covers lie over the new headline and description and are
/// moved away, 4 pixels down and 40 pixels right per 25 ms tick, until both have
/// shrunk to a one-pixel sliver.
class RevealWipe {
  public:
    RevealWipe(BarModel& model, const BarScheme& scheme) : model_(model), scheme_(scheme) {}
    ~RevealWipe();

    /// Start-up: makes the animation timer (25 ms, precise, periodic), switched off.
    void createTimer(TimerFactory& timers);
    /// Shut-down: switches the timer off and releases it.
    void releaseTimer();
    /// Starts (or starts over) the wipe; the covers have been set back over the bands.
    void switchOn();
    MillisecondTimer* TimerAnim() const { return TimerAnim_.get(); }

    /// One tick: moves both covers; when both are finished, gives the headline cover
    /// its final colour (white in breaking news, else the bar colour) and switches
    /// the timer off.
    void TimerAnim_Timer(bool breakingNews);

  private:
    BarModel& model_;
    const BarScheme& scheme_;
    std::unique_ptr<MillisecondTimer> TimerAnim_;
};

} // namespace ticker
