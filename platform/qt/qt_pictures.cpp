#include "platform/qt/qt_pictures.h"

#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_png.h"

#include <QFile>
#include <QGuiApplication>

namespace ticker {

namespace {

constexpr int kHandHotSpotX = 5;
constexpr int kHandHotSpotY = 0;

} // namespace

int pictureScale(qreal devicePixelRatio) {
    return devicePixelRatio > 1.0 ? 2 : 1;
}

QPixmap programPicture(const QString& resource, int scale) {
    registerProgramResources();
    if (scale > 1) {
        const QString doubled = resource + QStringLiteral("@2x");
        if (QFile::exists(doubled)) {
            QPixmap pixmap = pngPixmap(doubled);
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    return pngPixmap(resource);
}

QCursor handPointer(int scale) {
    const QPixmap pixmap = programPicture(QStringLiteral(":/pointer/hand"), scale);
    // Qt's X11 platform hands the hot spot to the X server as it stands, in the picture's own
    // pixels; the other platforms take it in logical pixels, as Qt documents.
    const qreal spotScale =
        QGuiApplication::platformName() == QStringLiteral("xcb") ? pixmap.devicePixelRatio() : 1.0;
    return QCursor(pixmap, qRound(kHandHotSpotX * spotScale), qRound(kHandHotSpotY * spotScale));
}

QIcon programIcon() {
    registerProgramResources();
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        icon.addPixmap(pngPixmap(QStringLiteral(":/icon/%1").arg(size)));
    }
    return icon;
}

} // namespace ticker
