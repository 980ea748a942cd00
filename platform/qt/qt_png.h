#pragma once

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace ticker {

/// The PNG picture at `path` (a file or one of the program's resources); a null pixmap when
/// it cannot be read. Read as PNG and nothing else: a picture whose format is not named, or
/// named with the format's detection left on, has Qt load every image plug-in (SVG, JPEG,
/// GIF, ICO and the libraries behind them) to ask whether it reads it.
inline QPixmap pngPixmap(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace ticker
