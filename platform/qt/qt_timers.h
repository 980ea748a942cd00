#pragma once

#include "platform/timer.h"

#include <memory>

namespace ticker {

/// The program's timer handlers run one at a time, and not while a modal message
/// box waits for the user. A tick that falls due while the gate is closed is kept
/// and runs once, soon after the gate opens again (several missed ticks of one
/// timer count as one). Events of the bar window are not gated: the drag's move
/// loop runs inside a mouse handler and timers must go on meanwhile.
class HandlerGate {
  public:
    /// Closes the gate for as long as it lives.
    class Hold {
      public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    static bool isOpen();
};

/// Timers over `QTimer`, on the thread that makes them (the user-interface thread).
/// The periodic timer is coarse (Qt may align it within a few percent of its
/// interval); the millisecond timer in precise mode is a `Qt::PreciseTimer`.
class QtTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<MillisecondTimer> createMillisecondTimer() override;
};

} // namespace ticker
