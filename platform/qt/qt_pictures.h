#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ticker {

/// The size at which the program's pictures are drawn for a screen of `devicePixelRatio`
/// device pixels to the logical pixel: 1 for ordinary screens, 2 above them (a fractional
/// ratio such as 1.5 takes the double-size picture, scaled down, rather than the ordinary
/// one scaled up).
int pictureScale(qreal devicePixelRatio);

/// The program's picture `resource` (":/pictures/logo") drawn at `scale` (1 or 2, from
/// `pictureScale`): at 2 the double-size drawing, resource NAME@2x, marked with its ratio so
/// that it paints at its logical size. A resource without a double-size drawing comes at its
/// own size; an unknown one is a null pixmap.
QPixmap programPicture(const QString& resource, int scale);

/// The program's pointing hand at `scale`, its hot spot at the fingertip, (5, 0) in logical
/// pixels. Each call makes a new cursor: keep it.
QCursor handPointer(int scale);

/// The program's icon, each size drawn for itself: 16 and 32 pixels and, for double-density
/// screens, 64.
QIcon programIcon();

} // namespace ticker
