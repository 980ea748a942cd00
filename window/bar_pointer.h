#pragma once

#include "platform/window.h"
#include "window/bar_model.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ticker {

/// The pointers the bar shows; each view draws them in its platform's own way.
enum class PointerShape : std::uint8_t {
    Arrow,   ///< the system's arrow
    Hand,    ///< the program's pointing hand, its hot spot on the fingertip
    SizeAll, ///< the system's four-headed arrow: the bar may be dragged
};

/// The pointer over the window's own surface when the program asked for `pointer`: the
/// four-headed arrow for `SizeAll`, else the arrow.
PointerShape surfacePointer(MousePointer pointer);

/// The pointer at (x, y), the bar's pixels: that of the element that takes a press there
/// (`BarModel::hitTest`), the hand or the arrow; over a filled rectangle or the bare surface,
/// or one that asks for it, the surface's (`surfacePointer(surface)`).
PointerShape pointerAt(const BarModel& model, MousePointer surface, double x, double y);

/// The element whose tool-tip shows at (x, y): the one that takes a press there, when it has
/// a tool-tip. Nothing over a filled rectangle or the bare surface.
std::optional<ElementId> toolTipElementAt(const BarModel& model, double x, double y);

/// The tool-tip shown at (x, y); empty for none.
std::string toolTipAt(const BarModel& model, double x, double y);

} // namespace ticker
