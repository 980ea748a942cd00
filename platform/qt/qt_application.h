#pragma once

namespace ticker {

/// Runs the ticker: builds the Qt platform, hands it to the program, starts it up
/// and runs the event loop. Returns the event loop's exit code; normally the
/// program ends the process itself.
int runTickerApplication(int argc, char** argv);

} // namespace ticker
