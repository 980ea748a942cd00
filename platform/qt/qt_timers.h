#pragma once

#include "platform/timer.h"

#include <memory>

namespace ticker {

/// The program's timers (`GatedTimer`, `GatedMillisecondTimer`) over `QTimer`, on the thread
/// that makes them (the user-interface thread). The periodic timer is coarse (Qt may align it
/// within a few percent of its interval); the millisecond timer in precise mode is a
/// `Qt::PreciseTimer`. Their handlers pass the `HandlerGate`: a tick due while another
/// handler runs, a message box waits or a download waits is kept and runs once afterwards.
/// Events of the bar window do not close the gate: the drag's move loop runs inside a mouse
/// handler and timers must go on meanwhile.
class QtTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<MillisecondTimer> createMillisecondTimer() override;
    /// CLOCK_BOOTTIME: Linux's monotonic clock with the time in suspend counted in (its
    /// CLOCK_MONOTONIC, which the standard library's steady clock and Qt's timers read, stops
    /// while the machine sleeps). Where the system has no such clock, the steady clock.
    std::int64_t steadyMilliseconds() const override;
};

} // namespace ticker
