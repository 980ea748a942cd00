#include "platform/qt/qt_text_measurer.h"

#include "platform/qt/fonts.h"

#include <QFontMetricsF>

namespace ticker {

TextExtent QtTextMeasurer::measure(const std::string& text, const FontSpec& font) {
    const QFontMetricsF metrics(makeFont(font, defaultFontDpi()));
    const QString shown = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    return {metrics.horizontalAdvance(shown), metrics.height()};
}

} // namespace ticker
