#pragma once

#include "window/bar_model.h"

#include <cstdint>
#include <string>

namespace ticker {

class WorkArea;
struct BarScheme;

/// How a story is laid out on the bar: the dock, the bands, the two labels with their
/// colours and fitted fonts. Pure functions over the bar's model; the window's own
/// place is only computed here, and the caller moves the window.

inline constexpr const char* kStoryToolTip = "Click for Full Story";
inline constexpr double kHeadlinePoints = 18;
inline constexpr double kDescriptionPoints = 10;
/// The shrinking loops stop here; a text that is still too wide is clipped.
inline constexpr double kSmallestPoints = 6;
/// Above this inner width (pixels) the description is bold.
inline constexpr double kBoldAboveWidth = 800;

/// The headline band's width: from the name plate's right edge to the right edge of a
/// bar `innerWidth` pixels wide. Not rounded.
double headlineBandWidth(const BarModel& model, double innerWidth);

/// Start-up: stretches the headline band across a bar `innerWidth` pixels wide and puts
/// both labels at its left edge.
void fitHeadlineStrip(BarModel& model, double innerWidth);

/// A window's place and size, in twips.
struct BarGeometry {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const BarGeometry&) const = default;
};

/// The bar docked on the bottom edge of `area`, at its left edge: as wide as the work
/// area, or `width` wide when collapsed; `height` stays.
BarGeometry dockedBar(const WorkArea& area, std::int32_t width, std::int32_t height,
                      bool collapsed);

/// Both story labels show the hand and "Click for Full Story".
void setStoryPointers(BarModel& model);

/// Lays the two covers of the wipe over the headline band and the description band.
void coverBands(BarModel& model);

/// Shows `text` in the headline label: white on the bar colour, or in breaking news
/// the bar colour on white; the font shrinks from 18 points until the label fits the
/// band; the label is centred on the band, right of the logo.
void showHeadline(BarModel& model, const BarScheme& scheme, const std::string& text,
                  bool breakingNews);

/// Shows `text` in the description label below the band, bold on a bar wider than 800
/// pixels; a text too wide for the band is set in the narrow face and then shrinks.
void showDescription(BarModel& model, const BarScheme& scheme, const std::string& text,
                     double innerWidth);

} // namespace ticker
