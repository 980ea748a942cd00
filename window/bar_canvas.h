#pragma once

#include "platform/colour.h"
#include "platform/text_measurer.h"

#include <string>
#include <vector>

namespace ticker {

/// A rectangle of the bar in its logical pixels, its edges anywhere between pixels.
struct BarRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const BarRect&) const = default;
};

/// A rectangle of whole logical pixels of the bar: the columns from `left` up to `right`,
/// the rows from `top` up to `bottom`, each end excluded. Empty when it has no pixel.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    /// Whether both rectangles have a pixel in common.
    bool intersects(const PixelBox& other) const {
        return !empty() && !other.empty() && left < other.right && other.left < right &&
               top < other.bottom && other.top < bottom;
    }
    bool operator==(const PixelBox&) const = default;
};

/// A set of pixels of the bar: the union of its rectangles, which may overlap.
using PixelRegion = std::vector<PixelBox>;

/// Whether `box` has a pixel in `region`.
bool intersects(const PixelRegion& region, const PixelBox& box);

/// The smallest rectangle of whole pixels that holds `rect`.
PixelBox alignedPixels(const BarRect& rect);

/// What the bar is painted on: a platform draws each call at once, in the bar's logical
/// pixels, each over what was drawn before. Filled rectangles and pictures land on whole
/// pixels as the platform rounds their edges.
class BarCanvas {
  public:
    virtual ~BarCanvas() = default;
    BarCanvas() = default;
    BarCanvas(const BarCanvas&) = delete;
    BarCanvas& operator=(const BarCanvas&) = delete;

    /// From now on draws only on the pixels of `region`; before the first call, on every pixel
    /// the platform gives the canvas.
    virtual void clip(const PixelRegion& region) = 0;
    /// Fills `rect` with `colour`.
    virtual void fillRect(const BarRect& rect, Colour colour) = 0;
    /// Draws the program's picture `name` ("logo") to fill `rect`, at the screen's density
    /// (the double-size drawing where the screen has more than one pixel to the logical one).
    virtual void drawPicture(const BarRect& rect, const char* name) = 0;
    /// Draws one line of `text` (UTF-8, as shown) in `font` and `colour`, its top-left corner
    /// at (`left`, `top`), on what lies there; not cut at any rectangle: a glyph's ink may
    /// reach a little past its advance.
    virtual void drawText(double left, double top, const std::string& text, const FontSpec& font,
                          Colour colour) = 0;
};

} // namespace ticker
