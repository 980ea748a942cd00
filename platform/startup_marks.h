#pragma once

#include <cstdio>

namespace ticker {

/// Where the start-up marks go: `output` switches them on, nullptr (as at start) off. The
/// program's start-up decides, before its first mark; the marks read no setting of their own.
void setStartupMarksOutput(std::FILE* output);

/// Marks the end of a start-up step, for the start-up benchmark. While the marks are switched
/// on, each mark writes a line "startup-mark STEP NANOSECONDS CPU-NANOSECONDS KIB" to their
/// output and flushes it: the time on the steady clock (CLOCK_MONOTONIC), so that the process
/// that started the program can tell each step's share from the moment it started it; the
/// processor time the start-up's thread has used so far, which a busy machine changes less;
/// and the process's peak resident memory so far (0 where the system does not tell). While
/// they are off, a mark does nothing.
void markStartup(const char* step);

} // namespace ticker
