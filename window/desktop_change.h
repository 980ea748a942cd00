#pragma once

#include "window/headline_presenter.h"
#include "window/work_area.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ticker {

/// How much of the bar a screen must show for the bar to count as on that screen: 10 pixels
/// each way, a piece the user can still take hold of.
inline constexpr std::int32_t kShownTwips = 10 * kTwipsPerPixel;

/// True when one of `screens` shows at least `kShownTwips` each way of the bar at `place`; also
/// when `screens` is empty (the platform cannot tell which screens there are).
bool shownOnAScreen(const BarGeometry& place, const std::vector<TwipsRect>& screens);

/// Where the bar goes when the desktop changed under it (its work area, its screens or their
/// resolution), with `workArea` measured after the change and `screens` the screens present now:
/// docked on the new work area (`dockedBar`: full width, or its own width when `collapsed`)
/// when it sat at its docked place, that is, unless the user `draggedAway` from it; a bar the
/// user dragged away stays where it is (nothing) while a screen still shows it, and is docked
/// like the others once none does. `place` is the bar's place and size now.
std::optional<BarGeometry> barAfterDesktopChange(const WorkArea& workArea,
                                                 const std::vector<TwipsRect>& screens,
                                                 const BarGeometry& place, bool draggedAway,
                                                 bool collapsed);

} // namespace ticker
