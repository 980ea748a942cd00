#pragma once

#include "platform/text_measurer.h"

namespace ticker {

/// Measures label text with Qt's font metrics in the faces `makeFont` chooses, so
/// the sizes match what the bar window paints. Needs a `QGuiApplication`.
class QtTextMeasurer : public TextMeasurer {
  public:
    /// Width: the text's horizontal advance; height: the font's line height.
    /// Text is bytes of the locale's encoding.
    TextExtent measure(const std::string& text, const FontSpec& font) override;
};

} // namespace ticker
