#pragma once

#include "platform/window.h"

#include <cstdint>

namespace ticker {

class AppServices;
struct ScreenRect;

/// A rectangle in twips, right and bottom exclusive.
struct TwipsRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TwipsRect&) const = default;
};

/// `rect`'s edges in twips, each by the scale of its own screen (`twipsOfScreenPixels`).
TwipsRect twipsOf(const ScreenRect& rect);

/// Owner of the work-area values: the desktop less its docked bars, in twips.
class WorkArea {
  public:
    /// Measures the primary screen's work area, each edge in twips by that screen's scale.
    /// When that fails, the screen's size gives the right and bottom edges and left and top keep
    /// their earlier values.
    void GetWorkArea(AppServices& app);

    std::int32_t WorkAreaLeft() const { return left_; }
    std::int32_t WorkAreaTop() const { return top_; }
    std::int32_t WorkAreaRight() const { return right_; }
    std::int32_t WorkAreaBottom() const { return bottom_; }
    std::int32_t WorkAreaWidth() const { return right_ - left_; }
    std::int32_t WorkAreaHeight() const { return bottom_ - top_; }

    /// The top edge of a bar of `height` twips docked on the work area's bottom edge.
    std::int32_t dockedTop(std::int32_t height) const { return top_ + WorkAreaHeight() - height; }

  private:
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t right_ = 0;
    std::int32_t bottom_ = 0;
};

/// Puts `window` into (on) or out of the always-on-top group, keeping its place.
void SetTopMost(WindowBase& window, bool on);

} // namespace ticker
