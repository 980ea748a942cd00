#pragma once

#include "platform/win32/win32_api.h"
#include "window/bar_canvas.h"

#include <string>

namespace ticker {

/// `box`, the bar's logical pixels, in the screen's pixels at `scale` (`displayScale`):
/// each edge outwards to the whole pixel, so that the screen's rectangle holds every pixel
/// the logical one touches.
RECT screenPixelsOf(const PixelBox& box, double scale);

/// The bar's logical pixels that hold `rect`, the screen's pixels at `scale`.
PixelBox logicalPixelsOf(const RECT& rect, double scale);

/// The bar's canvas on a GDI device context whose units are the screen's pixels: the bar's
/// logical pixels at `scale`, each edge rounded to the nearest pixel; pictures at the
/// screen's density; labels in the program's fonts for the screen (`viewFont`), shaped and
/// ordered as the text measurer lays them out (`ShapedLine`), fallback faces included.
class Win32BarCanvas : public BarCanvas {
  public:
    Win32BarCanvas(HDC dc, double scale);
    ~Win32BarCanvas() override;

    void clip(const PixelRegion& region) override;
    void fillRect(const BarRect& rect, Colour colour) override;
    void drawPicture(const BarRect& rect, const char* name) override;
    void drawText(double left, double top, const std::string& text, const FontSpec& font,
                  Colour colour) override;

  private:
    RECT screenRect(const BarRect& rect) const;

    HDC dc_;
    double scale_;
    /// Where pictures are selected to be copied from; made at the first picture.
    HDC pictures_ = nullptr;
};

} // namespace ticker
