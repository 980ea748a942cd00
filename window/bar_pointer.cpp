/*
 * Chooses the mouse pointer and tool-tip for a point on the bar from the element that
 * `BarModel::hitTest` finds there. An element's own pointer setting picks the hand or the arrow,
 * while `Surface` or no element at all falls back to the pointer asked for over the window's
 * surface; an empty tool-tip counts as none.
 */
#include "window/bar_pointer.h"

namespace ticker {

PointerShape surfacePointer(MousePointer pointer) {
    return pointer == MousePointer::SizeAll ? PointerShape::SizeAll : PointerShape::Arrow;
}

PointerShape pointerAt(const BarModel& model, MousePointer surface, double x, double y) {
    if (const auto hit = model.hitTest(x, y)) {
        switch (model[*hit].pointer) {
        case ElementPointer::Hand:
            return PointerShape::Hand;
        case ElementPointer::Default:
            return PointerShape::Arrow;
        case ElementPointer::Surface:
            // Falls through to the surface's pointer, the same as a miss.
            break;
        }
    }
    return surfacePointer(surface);
}

std::optional<ElementId> toolTipElementAt(const BarModel& model, double x, double y) {
    const auto hit = model.hitTest(x, y);
    if (!hit || model[*hit].toolTip.empty()) {
        return std::nullopt;
    }
    return hit;
}

std::string toolTipAt(const BarModel& model, double x, double y) {
    const auto element = toolTipElementAt(model, x, y);
    // An empty string stands for both a miss and an element without a tool-tip.
    return element ? model[*element].toolTip : std::string();
}

} // namespace ticker
