/*
 * Bridges the bar's drawing calls to a QPainter. qRegion and pixelRegion convert between the bar's
 * pixel boxes, whose right and bottom edges are one past the last pixel, and QRegion.
 * QtBarPaintCache keeps pictures per name and scale and a four-slot store of laid-out texts that
 * evicts the least recently used. QtBarCanvas is built for one paint around a painter that is
 * already clipped, draws through that cache and sets a new clip only when the region differs.
 */
#include "platform/qt/qt_bar_canvas.h"

#include "platform/qt/fonts.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_pictures.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>

namespace ticker {

namespace {

QRectF qRect(const BarRect& r) {
    return QRectF(r.left, r.top, r.width, r.height);
}

} // namespace

QRegion qRegion(const PixelRegion& region) {
    QRegion pixels;
    for (const PixelBox& r : region) {
        // Empty boxes are skipped; width is right minus left because right and bottom are
        // exclusive.
        if (!r.empty()) {
            pixels += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }
    return pixels;
}

PixelRegion pixelRegion(const QRegion& region) {
    PixelRegion pixels;
    pixels.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect& r : region) {
        pixels.push_back(PixelBox{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return pixels;
}

const QPixmap& QtBarPaintCache::picture(const char* name, qreal devicePixelRatio) {
    const int scale = pictureScale(devicePixelRatio);
    // Keyed by the scale pictureScale gives, not the raw ratio, so every ratio mapped to the same
    // scale shares one pixmap.
    const QString key = QString::fromLatin1(name) + QLatin1Char('@') + QString::number(scale);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        it = pictures_.insert(
            key, programPicture(QStringLiteral(":/pictures/") + QString::fromLatin1(name), scale));
    }
    return *it;
}

const QtBarPaintCache::LaidOutText& QtBarPaintCache::text(const std::string& text,
                                                          const FontSpec& spec, qreal dpi) {
    // The counter orders uses; a lastUse of 0 marks a slot never filled, which never matches and
    // is the first taken on a miss.
    ++uses_;
    for (LaidOutText& kept : texts_) {
        if (kept.lastUse != 0 && kept.text == text && kept.spec == spec && kept.dpi == dpi) {
            kept.lastUse = uses_;
            return kept;
        }
    }
    // On a miss the least recently used slot is refilled: of slots last used at 5, 7, 8 and 9, the
    // one at 5 goes.
    LaidOutText& slot = *std::min_element(
        texts_.begin(), texts_.end(),
        [](const LaidOutText& a, const LaidOutText& b) { return a.lastUse < b.lastUse; });
    slot.text = text;
    slot.spec = spec;
    slot.dpi = dpi;
    slot.font = makeFont(spec, dpi);
    slot.laidOut = QStaticText(qText(text));
    slot.laidOut.setTextFormat(Qt::PlainText);
    slot.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out once, for an untransformed painter in the cached font, so each repaint reuses the
    // glyph layout.
    slot.laidOut.prepare(QTransform(), slot.font);
    slot.lastUse = uses_;
    return slot;
}

void QtBarCanvas::clip(const PixelRegion& region) {
    // A clip equal to the current one, including the paint event's own region, is not set again.
    if (region == clipped_) {
        return;
    }
    painter_.setClipRegion(qRegion(region));
    clipped_ = region;
}

void QtBarCanvas::fillRect(const BarRect& rect, Colour colour) {
    painter_.fillRect(qRect(rect), qColour(colour));
}

void QtBarCanvas::drawPicture(const BarRect& rect, const char* name) {
    const qreal ratio = painter_.device()->devicePixelRatioF();
    const QPixmap& pixmap = cache_.picture(name, ratio);
    // A picture drawn for another density than the screen's is scaled: smoothly.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, ratio != pixmap.devicePixelRatio());
    painter_.drawPixmap(qRect(rect), pixmap, QRectF(pixmap.rect()));
}

void QtBarCanvas::drawText(double left, double top, const std::string& text, const FontSpec& font,
                           Colour colour) {
    const QtBarPaintCache::LaidOutText& laidOut =
        cache_.text(text, font, fontDpiOf(*painter_.device()));
    painter_.setFont(laidOut.font);
    painter_.setPen(qColour(colour));
    painter_.drawStaticText(QPointF(left, top), laidOut.laidOut);
}

} // namespace ticker
