/*
 * Measures the desktop's work area in twips and passes the always-on-top switch to the window.
 */
#include "window/work_area.h"

#include "platform/app_services.h"
#include "platform/window.h"

#include <cmath>

namespace ticker {

TwipsRect twipsOf(const ScreenRect& rect) {
    const PixelRect& p = rect.pixels;
    // Each edge is converted on its own with the screen's scale, and right and bottom stay
    // exclusive.
    return TwipsRect{
        twipsOfScreenPixels(p.left, rect.scale), twipsOfScreenPixels(p.top, rect.scale),
        twipsOfScreenPixels(p.right, rect.scale), twipsOfScreenPixels(p.bottom, rect.scale)};
}

void WorkArea::GetWorkArea(AppServices& app) {
    if (const auto area = app.workArea()) {
        const TwipsRect twips = twipsOf(*area);
        left_ = twips.left;
        top_ = twips.top;
        right_ = twips.right;
        bottom_ = twips.bottom;
        return;
    }
    // Fallback: the screen's size, rounded to the nearest twip, gives the right and bottom edges,
    // while left and top keep their earlier values, which are 0 on a new WorkArea.
    right_ = static_cast<std::int32_t>(std::nearbyint(app.screenWidthTwips()));
    bottom_ = static_cast<std::int32_t>(std::nearbyint(app.screenHeightTwips()));
}

void SetTopMost(WindowBase& window, bool on) {
    window.setTopMost(on);
}

} // namespace ticker
