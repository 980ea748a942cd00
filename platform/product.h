#pragma once

#include "platform/colour.h"

namespace ticker {

/// The program's title: its windows' and message boxes' title, and its name on the
/// desktop (the log-on entry, the sound server's list).
inline constexpr const char* kAppTitle = "Vornic Desktop Ticker";

/// The bar's colour: the headline band, and the settings dialog's background.
inline constexpr Colour kBarColour = rgb(15, 32, 63);

} // namespace ticker
