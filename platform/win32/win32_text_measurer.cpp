/*
 * Measures a UTF-8 label on a memory device context of its own: the width comes from shaping the
 * text with ShapedLine, and the height from the font's text metrics.
 */
#include "platform/win32/win32_text_measurer.h"

#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_shaped_line.h"
#include "platform/win32/win32_text.h"

namespace ticker {

Win32TextMeasurer::Win32TextMeasurer() : dc_(::CreateCompatibleDC(nullptr)) {}

Win32TextMeasurer::~Win32TextMeasurer() {
    if (dc_ != nullptr) {
        ::DeleteDC(dc_);
    }
}

TextExtent Win32TextMeasurer::measure(const std::string& text, const FontSpec& font) {
    // Without a device context, every text measures as an empty extent.
    if (dc_ == nullptr) {
        return {};
    }
    const HFONT face = programFont(font);
    const ShapedLine line(dc_, face, wideText(text));
    // The font is selected only to read its metrics, and the previous object goes back afterwards.
    const HGDIOBJ before = ::SelectObject(dc_, face);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc_, &metrics);
    ::SelectObject(dc_, before);
    return {static_cast<double>(line.width()), static_cast<double>(metrics.tmHeight)};
}

} // namespace ticker
