#pragma once

#include "platform/text_measurer.h"
#include "window/bar_canvas.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRegion>
#include <QStaticText>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

class QPainter;

namespace ticker {

/// `region` of the bar as Qt's region of the same pixels.
QRegion qRegion(const PixelRegion& region);

/// Qt's `region` as the bar's region of the same pixels.
PixelRegion pixelRegion(const QRegion& region);

/// What the bar's paints keep from one to the next: the pictures for each density, loaded
/// once, and the last few labels' texts laid out, for as long as their text, font and
/// resolution stay (the wipe repaints the labels forty times a second).
class QtBarPaintCache {
  public:
    /// The program's picture `name` ("logo") drawn for a device of `devicePixelRatio`.
    const QPixmap& picture(const char* name, qreal devicePixelRatio);

    /// A text laid out in its font.
    struct LaidOutText {
        std::string text;
        FontSpec spec;
        qreal dpi = 0;
        QFont font;
        QStaticText laidOut;
        std::uint64_t lastUse = 0;
    };
    /// `text` laid out in `spec` at `dpi` dots per inch, once for as long as it is among the
    /// last few drawn.
    const LaidOutText& text(const std::string& text, const FontSpec& spec, qreal dpi);

  private:
    /// The pictures by name and scale ("logo@2").
    QHash<QString, QPixmap> pictures_;
    /// The two labels' texts, and the two before them: a breaking-news story's headline takes
    /// turns with the banner.
    std::array<LaidOutText, 4> texts_;
    std::uint64_t uses_ = 0;
};

/// The bar's canvas on a `QPainter`: logical pixels as the painter's device has them, the
/// painter's own rounding of fractional edges, pictures at the device's density.
class QtBarCanvas : public BarCanvas {
  public:
    /// A canvas on `painter`, which draws only on `clipped` already (a widget's paint event
    /// draws only on the region it repaints): a clip to that region is not set again.
    QtBarCanvas(QPainter& painter, QtBarPaintCache& cache, PixelRegion clipped)
        : painter_(painter), cache_(cache), clipped_(std::move(clipped)) {}

    void clip(const PixelRegion& region) override;
    void fillRect(const BarRect& rect, Colour colour) override;
    void drawPicture(const BarRect& rect, const char* name) override;
    void drawText(double left, double top, const std::string& text, const FontSpec& font,
                  Colour colour) override;

  private:
    QPainter& painter_;
    QtBarPaintCache& cache_;
    PixelRegion clipped_;
};

} // namespace ticker
