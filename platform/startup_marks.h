#pragma once

namespace ticker {

/// Marks the end of a start-up step, for the start-up benchmark. With TICKER_STARTUP_MARKS
/// set in the environment, each mark writes a line "startup-mark STEP NANOSECONDS
/// CPU-NANOSECONDS KIB" to standard error: the time on the steady clock (CLOCK_MONOTONIC),
/// so that the process that started the program can tell each step's share from the moment
/// it started it; the processor time the start-up's thread has used so far, which a busy
/// machine changes less; and the process's peak resident memory so far. Without it, a mark
/// does nothing.
void markStartup(const char* step);

} // namespace ticker
