/*
 * Measures width as the horizontal advance and height as the line height, in `makeFont`'s face at
 * the default DPI.
 */
#include "platform/qt/qt_text_measurer.h"

#include "platform/qt/fonts.h"
#include "platform/qt/qt_conversions.h"

#include <QFontMetricsF>

namespace ticker {

TextExtent QtTextMeasurer::measure(const std::string& text, const FontSpec& font) {
    const QFontMetricsF metrics(makeFont(font, defaultFontDpi()));
    return {metrics.horizontalAdvance(qText(text)), metrics.height()};
}

} // namespace ticker
