#pragma once

#include "platform/product.h"
#include "window/bar_model.h"

#include <string>

namespace ticker {

/// The bar's colour scheme and font names, set once at start-up and read by
/// every headline step.
struct BarScheme {
    Colour BarColour = 0;
    std::string HeadlineFontName;
    std::string DescriptionFontName;
};

inline constexpr const char* kHeadlineFont = "D4 Urodovov";
inline constexpr const char* kDescriptionFont = "Arial";
inline constexpr const char* kNarrowDescriptionFont = "Arial Narrow";

/// Start-up: sets `BarColour` and the description colour and applies them to the
/// headline band, its cover and label, the description cover and label and the
/// window's background.
void applyColourScheme(BarScheme& scheme, BarModel& model);

/// Start-up: sets the two font names.
void setFontNames(BarScheme& scheme);

} // namespace ticker
