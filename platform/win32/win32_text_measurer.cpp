#include "platform/win32/win32_text_measurer.h"

#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_text.h"

namespace ticker {

Win32TextMeasurer::Win32TextMeasurer() : dc_(::CreateCompatibleDC(nullptr)) {}

Win32TextMeasurer::~Win32TextMeasurer() {
    if (dc_ != nullptr) {
        ::DeleteDC(dc_);
    }
}

TextExtent Win32TextMeasurer::measure(const std::string& text, const FontSpec& font) {
    if (dc_ == nullptr) {
        return {};
    }
    const HGDIOBJ before = ::SelectObject(dc_, programFont(font));
    const std::wstring wide = wideText(text);
    SIZE size{};
    TEXTMETRICW metrics{};
    ::GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::GetTextMetricsW(dc_, &metrics);
    ::SelectObject(dc_, before);
    return {static_cast<double>(size.cx), static_cast<double>(metrics.tmHeight)};
}

} // namespace ticker
