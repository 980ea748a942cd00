// The Qt platform's side of the bar window's contract (tests/contract/bar_window_contract.h):
// the bar on Qt's offscreen display, read back from its backing store.
#include "tests/contract/bar_window_contract.h"

#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_text_measurer.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>

namespace ticker::test {
namespace {

// The probe places the bar in twips, converted at kTwipsPerPixel.
constexpr std::int32_t kTwips = kTwipsPerPixel;

// Copies the image into a flat, row-major vector and masks off alpha, so that the ARGB value
// 0xff336699 is stored as 0x336699.
BarPicture pictureOf(const QImage& image) {
    BarPicture picture{image.width(), image.height(), {}};
    picture.pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            picture.pixels.push_back(image.pixel(x, y) & 0xffffff);
        }
    }
    return picture;
}

// Each bit is tested on its own, so a mask holding both Shift and Ctrl sets both Qt modifiers.
Qt::KeyboardModifiers modifiersOf(std::int16_t shift) {
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, (shift & shift_mask::Shift) != 0);
    modifiers.setFlag(Qt::ControlModifier, (shift & shift_mask::Ctrl) != 0);
    modifiers.setFlag(Qt::AltModifier, (shift & shift_mask::Alt) != 0);
    return modifiers;
}

class QtBarWindowProbe : public BarWindowProbe {
  public:
    // Places the bar at (100, 500) pixels, 400 wide, and shows it topmost, so its offscreen
    // backing store exists before any grab.
    QtBarWindowProbe(const BarModel& model, BarEvents& events) : model_(model), events_(events) {
        bar_.attach(model, events);
        bar_.move(100 * kTwips, 500 * kTwips, 400 * kTwips, kBarInnerHeight * kTwips);
        bar_.setTopMost(true);
        bar_.show();
    }

    std::string cannotTest() const override { return {}; }
    BarWindow& window() override { return bar_; }
    std::uint64_t paintedRevision() const override { return bar_.paintedRevision(); }

    BarPicture shown() override {
        // The offscreen display's grab of a window is its backing store as the last paints
        // left it.
        return pictureOf(bar_.screen()->grabWindow(bar_.winId()).toImage());
    }

    // A new window on the same model, sized like the bar and grabbed whole, gives what a full
    // paint would draw. This can be compared with shown() after partial paints.
    BarPicture wholePaint() override {
        QtBarWindow fresh;
        fresh.attach(model_, events_);
        fresh.QWidget::resize(bar_.QWidget::size());
        return pictureOf(fresh.grab().toImage());
    }

    // Repaints only the top-left pixel, and does so at once rather than through the event queue.
    void paintCornerNow() override { bar_.repaint(0, 0, 1, 1); }

    BarPicture programPicture(const char* name) override {
        return pictureOf(QImage(QStringLiteral(":/pictures/") + QString::fromLatin1(name)));
    }

    std::string toolTipAt(double x, double y) override {
        return bar_.toolTipAt(QPointF(x, y)).toStdString();
    }

    SeenPointer pointerAt(double x, double y) override {
        const QCursor cursor = bar_.cursorAt(QPointF(x, y));
        switch (cursor.shape()) {
        case Qt::ArrowCursor:
            return SeenPointer::Arrow;
        case Qt::SizeAllCursor:
            return SeenPointer::SizeAll;
        case Qt::BitmapCursor:
            // The program's hand is a bitmap cursor with its hot spot at (5, 0); any other bitmap
            // counts as Other.
            return cursor.hotSpot() == QPoint(5, 0) ? SeenPointer::ProgramHand : SeenPointer::Other;
        default:
            return SeenPointer::Other;
        }
    }

    // Press and release are both sent straight to the bar, synchronously. Any key other than F1
    // and F2 is sent as A.
    void releaseKey(ContractKey key, std::int16_t shift) override {
        const int qtKey = key == ContractKey::F1   ? Qt::Key_F1
                          : key == ContractKey::F2 ? Qt::Key_F2
                                                   : Qt::Key_A;
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiersOf(shift));
        QApplication::sendEvent(&bar_, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiersOf(shift));
        QApplication::sendEvent(&bar_, &release);
    }

  private:
    const BarModel& model_;
    BarEvents& events_;
    QtBarWindow bar_;
};

} // namespace

// The contract tests call these factories to get the Qt implementations.
std::unique_ptr<TextMeasurer> makeTextMeasurer() {
    return std::make_unique<QtTextMeasurer>();
}

std::unique_ptr<BarWindowProbe> makeBarWindowProbe(const BarModel& model, BarEvents& events) {
    return std::make_unique<QtBarWindowProbe>(model, events);
}

} // namespace ticker::test
