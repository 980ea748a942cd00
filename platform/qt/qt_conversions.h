#pragma once

#include "platform/colour.h"
#include "platform/window.h"

#include <QColor>
#include <QString>

#include <cmath>
#include <string>
#include <string_view>

namespace ticker {

/// The program's texts (UTF-8: what the bar and its boxes show is decoded to it) for Qt.
inline QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A Qt text as the program keeps text.
inline std::string programText(const QString& text) {
    return text.toUtf8().toStdString();
}

inline QColor qColour(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

/// Twips as whole logical pixels, to the nearest.
inline int pixelsOfTwips(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

} // namespace ticker
