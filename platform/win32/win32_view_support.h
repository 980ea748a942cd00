#pragma once

#include "platform/colour.h"
#include "platform/text_measurer.h"

#include "platform/win32/win32_api.h"

#include <string>

namespace ticker {

inline COLORREF colourRef(Colour c) {
    return RGB(redOf(c), greenOf(c), blueOf(c));
}

/// A solid brush of `colour`, made once and kept for the process's life.
HBRUSH solidBrush(Colour colour);

/// The font a label or control in `spec` is drawn in on a display of `scale` (see
/// `displayScale`): the program's font mapping's face and weight (win32_fonts.h) at
/// `spec.points` of the layout's 96 dots per inch, in the screen's pixels, so that it draws
/// what the text measurer measured; at scale 1 the measurer's own font. Made once per font and
/// kept for the process's life.
HFONT viewFont(const FontSpec& spec, double scale);

/// Tells screen readers `text` as the name of `window`'s client area (the system's annotation
/// service, which the readers consult before the window's own answers). Nothing happens on a
/// system without the service: the window's text still names the window.
void nameForScreenReaders(HWND window, const std::wstring& text);

} // namespace ticker
