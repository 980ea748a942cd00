#pragma once

#include "platform/timer.h"

#include <memory>

namespace ticker {

/// The program's timers (`GatedTimer`, `GatedMillisecondTimer`) over SetTimer on the
/// user-interface thread's message window (`Win32MessageWindow`), made and used on that
/// thread; every tick comes as a WM_TIMER from the thread's message loop, whichever runs. The
/// periodic timer has the system's granularity (about 15.6 ms unless a program asked for
/// finer). The millisecond timer in precise mode asks the system for 1 ms timer resolution
/// (timeBeginPeriod) while it is on and, where the system has it (Windows 8 on), that it not
/// be coalesced with other timers. An interval below the system's minimum (10 ms) ticks at
/// the minimum. Their handlers pass the `HandlerGate`: a tick due while another handler runs,
/// a message box waits or a download waits is kept and runs once afterwards.
class Win32TimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<MillisecondTimer> createMillisecondTimer() override;
    /// GetTickCount64: the milliseconds since the system started, sleep and hibernation
    /// counted in (QueryUnbiasedInterruptTime leaves them out), never adjusted; its
    /// resolution, the system timer's 10 to 16 ms, is ample for a window of 30 seconds.
    std::int64_t steadyMilliseconds() const override;
};

} // namespace ticker
