/*
 * Decides where the bar goes after the desktop changes. A bar the user dragged away is left alone
 * while some screen still shows a piece of it the user can grab, and any other bar is docked again
 * on the new work area.
 */
#include "window/desktop_change.h"

#include <algorithm>

namespace ticker {

bool shownOnAScreen(const BarGeometry& place, const std::vector<TwipsRect>& screens) {
    if (screens.empty()) {
        // No screen list counts as shown, so a dragged-away bar stays put.
        return true;
    }
    return std::any_of(screens.begin(), screens.end(), [&](const TwipsRect& screen) {
        // Overlap is the nearer right edge less the further left edge, negative when they miss: a
        // bar from 0 to 3000 on a screen from 2000 to 5000 overlaps 1000.
        const std::int32_t width =
            std::min(place.left + place.width, screen.right) - std::max(place.left, screen.left);
        const std::int32_t height =
            std::min(place.top + place.height, screen.bottom) - std::max(place.top, screen.top);
        return width >= kShownTwips && height >= kShownTwips;
    });
}

std::optional<BarGeometry> barAfterDesktopChange(const WorkArea& workArea,
                                                 const std::vector<TwipsRect>& screens,
                                                 const BarGeometry& place, bool draggedAway,
                                                 bool collapsed) {
    if (draggedAway && shownOnAScreen(place, screens)) {
        return std::nullopt;
    }
    return dockedBar(workArea, place.width, place.height, collapsed);
}

} // namespace ticker
