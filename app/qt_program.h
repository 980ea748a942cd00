#pragma once

namespace ticker {

struct TickerConfig;

/// Runs the ticker with the addresses of `config`: builds the Qt platform, hands it
/// to the program, starts it up and runs the event loop. Returns the event loop's
/// exit code; normally the program ends the process itself.
int runTickerApplication(int argc, char** argv, const TickerConfig& config);

} // namespace ticker
