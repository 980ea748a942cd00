#pragma once

#include "platform/text_measurer.h"
#include "platform/win32/win32_api.h"

namespace ticker {

/// Measures label text in the fonts `programFont` makes, laid out as the bar draws it
/// (`ShapedLine`: the system's script shaping, with fallback faces for the characters a font
/// lacks), on a memory device context of its own, so the sizes are those the bar paints.
/// User-interface thread.
class Win32TextMeasurer : public TextMeasurer {
  public:
    Win32TextMeasurer();
    ~Win32TextMeasurer() override;

    /// Width: the shaped line's advance (`ShapedLine::width`); height: the font's character
    /// height (GetTextMetricsW's tmHeight), also for empty text and for a line drawn partly in
    /// taller fallback faces. Text is UTF-8, as the bar shows it.
    TextExtent measure(const std::string& text, const FontSpec& font) override;

  private:
    HDC dc_ = nullptr;
};

} // namespace ticker
