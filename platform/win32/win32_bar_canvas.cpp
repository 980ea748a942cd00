/*
 * Draws the bar on a GDI device context whose units are screen pixels. Each BarCanvas call turns
 * logical coordinates into pixels at scale_ before drawing, so every call agrees on what a pixel
 * is. Clipping is built from whole pixel boxes and shifted by the viewport origin. Pictures are
 * copied through a memory DC that is made at the first picture and deleted with the canvas.
 */
#include "platform/win32/win32_bar_canvas.h"

#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_shaped_line.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_view_support.h"

#include <cmath>

namespace ticker {

// Each edge rounds outwards. For example, at scale 1.25, box left 3 and right 5 become pixels 3
// (from 3.75) and 7 (from 6.25).
RECT screenPixelsOf(const PixelBox& box, double scale) {
    return RECT{static_cast<LONG>(std::floor(box.left * scale)),
                static_cast<LONG>(std::floor(box.top * scale)),
                static_cast<LONG>(std::ceil(box.right * scale)),
                static_cast<LONG>(std::ceil(box.bottom * scale))};
}

// Also rounds outwards. For example, at scale 1.25, pixels 3 to 7 give logical 2 (from 2.4) and 6
// (from 5.6).
PixelBox logicalPixelsOf(const RECT& rect, double scale) {
    return PixelBox{static_cast<int>(std::floor(rect.left / scale)),
                    static_cast<int>(std::floor(rect.top / scale)),
                    static_cast<int>(std::ceil(rect.right / scale)),
                    static_cast<int>(std::ceil(rect.bottom / scale))};
}

// A transparent background keeps text from filling its cells, and top-left alignment makes a
// text's point its top-left corner.
Win32BarCanvas::Win32BarCanvas(HDC dc, double scale) : dc_(dc), scale_(scale) {
    ::SetBkMode(dc_, TRANSPARENT);
    ::SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
}

Win32BarCanvas::~Win32BarCanvas() {
    if (pictures_) {
        ::DeleteDC(pictures_);
    }
}

// Each edge is converted on its own, so two rectangles that share an edge meet on the same pixel.
RECT Win32BarCanvas::screenRect(const BarRect& r) const {
    return RECT{screenPixels(r.left, scale_), screenPixels(r.top, scale_),
                screenPixels(r.left + r.width, scale_), screenPixels(r.top + r.height, scale_)};
}

void Win32BarCanvas::clip(const PixelRegion& region) {
    // Starts with an empty region and joins each box into it. SelectClipRgn keeps its own copy, so
    // deleting `pixels` afterwards is sound.
    HRGN pixels = ::CreateRectRgn(0, 0, 0, 0);
    for (const PixelBox& box : region) {
        const RECT r = screenPixelsOf(box, scale_);
        HRGN piece = ::CreateRectRgnIndirect(&r);
        ::CombineRgn(pixels, pixels, piece, RGN_OR);
        ::DeleteObject(piece);
    }
    // A clipping region is in the device's own pixels, the drawing calls' units moved by the
    // viewport's origin.
    POINT origin{};
    ::GetViewportOrgEx(dc_, &origin);
    ::OffsetRgn(pixels, origin.x, origin.y);
    ::SelectClipRgn(dc_, pixels);
    ::DeleteObject(pixels);
}

// The stock DC brush takes its colour from SetDCBrushColor, so no brush is created or freed.
void Win32BarCanvas::fillRect(const BarRect& rect, Colour colour) {
    const RECT r = screenRect(rect);
    ::SetDCBrushColor(dc_, colourRef(colour));
    ::FillRect(dc_, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void Win32BarCanvas::drawPicture(const BarRect& rect, const char* name) {
    const RECT r = screenRect(rect);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // At the size it is shown, scaled once: the part a clipped paint copies is what a whole
    // paint shows there.
    HBITMAP bitmap = shownPicture(name, w, h, scale_);
    if (!bitmap) {
        return;
    }
    // The memory DC is made once for all pictures drawn on this canvas and is deleted by the
    // destructor.
    if (!pictures_) {
        pictures_ = ::CreateCompatibleDC(dc_);
    }
    // The previous bitmap is put back after the copy, so the shared picture bitmap never stays
    // selected into the memory DC.
    HGDIOBJ old = ::SelectObject(pictures_, bitmap);
    ::BitBlt(dc_, r.left, r.top, w, h, pictures_, 0, 0, SRCCOPY);
    ::SelectObject(pictures_, old);
}

void Win32BarCanvas::drawText(double left, double top, const std::string& text,
                              const FontSpec& font, Colour colour) {
    // Laid out as the text measurer measured it, in the font for the screen's resolution.
    const ShapedLine line(dc_, viewFont(font, scale_), wideText(text));
    ::SetTextColor(dc_, colourRef(colour));
    // The line is placed at the pixel that the logical top-left corner rounds to at this scale.
    line.draw(dc_, screenPixels(left, scale_), screenPixels(top, scale_));
}

} // namespace ticker
