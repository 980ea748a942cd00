#pragma once

#include "platform/text_measurer.h"
#include "platform/win32/win32_api.h"

namespace ticker {

/// Measures label text with GDI in the fonts `programFont` makes, on a memory device
/// context of its own, so the sizes are those the bar paints. User-interface thread.
class Win32TextMeasurer : public TextMeasurer {
  public:
    Win32TextMeasurer();
    ~Win32TextMeasurer() override;

    /// Width: the text's extent (GetTextExtentPoint32W); height: the font's character height
    /// (GetTextMetricsW's tmHeight), also for empty text. Text is UTF-8, as the bar shows it.
    TextExtent measure(const std::string& text, const FontSpec& font) override;

  private:
    HDC dc_ = nullptr;
};

} // namespace ticker
