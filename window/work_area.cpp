#include "window/work_area.h"

#include "platform/app_services.h"
#include "platform/window.h"

#include <cmath>

namespace ticker {

void WorkArea::GetWorkArea(AppServices& app) {
    if (const auto area = app.workArea()) {
        left_ = area->left * kTwipsPerPixel;
        top_ = area->top * kTwipsPerPixel;
        right_ = area->right * kTwipsPerPixel;
        bottom_ = area->bottom * kTwipsPerPixel;
        return;
    }
    right_ = static_cast<std::int32_t>(std::nearbyint(app.screenWidthTwips()));
    bottom_ = static_cast<std::int32_t>(std::nearbyint(app.screenHeightTwips()));
}

void SetTopMost(WindowBase& window, bool on) {
    window.setTopMost(on);
}

} // namespace ticker
