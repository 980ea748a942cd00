#pragma once

#include "platform/handler_gate.h"
#include "platform/qt/qt_bar_accessible.h"
#include "platform/qt/qt_bar_canvas.h"
#include "platform/qt/qt_window_handle.h"
#include "platform/window.h"
#include "window/bar_model.h"
#include "window/bar_painter.h"

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QEventLoop;
class QScreen;

namespace ticker {

/// The shift mask that `BarEvents` reports with a key or a mouse event (`shift_mask`) for
/// Qt's modifiers: Shift 1, Ctrl 2, Alt 4, added up; other modifiers add nothing.
std::int16_t shiftState(Qt::KeyboardModifiers modifiers);

/// The button mask that `BarEvents` reports with a mouse event (`mouse_button`) for Qt's
/// buttons: left 1, right 2, middle 4, added up for several.
std::int16_t mouseButtons(Qt::MouseButtons buttons);

/// The ticker bar on screen: a frameless top-level widget that paints the bar's control
/// model through the bar's painter (window/bar_painter.h) on a `QPainter`, and reports mouse,
/// key and close events to the program. Of the keys it reports the one the program reads:
/// F1 (`key_code::F1`) on its release, with the shift mask.
///
/// `BarWindow` geometry is in twips (15 per logical pixel); `QWidget`'s own
/// geometry functions, reached through `QWidget::`, stay in pixels.
///
/// The window paints whenever Qt asks, also while one of the program's handlers waits (a
/// download). A close request that reaches it while a handler runs waits for the
/// `HandlerGate` and is reported right after that handler.
///
/// It follows the desktop: a screen coming or going, the primary screen changing, and any
/// screen's geometry, available geometry (the work area a panel leaves) or logical resolution
/// changing are reported as `BarEvents::desktopChanged`, the changes of one pass of the event
/// loop as one report, through the handler gate as a close request is.
class QtBarWindow : public QWidget, public BarWindow, public QtWindowHandle, private GatedCaller {
    Q_OBJECT

  public:
    /// A hidden, frameless window titled "Vornic Desktop Ticker", with the
    /// program's icon, in a normal window's role (a minimised bar keeps its
    /// taskbar entry).
    QtBarWindow();
    ~QtBarWindow() override;

    /// Paints `model` from now on and reports to `events`; both outlive the window.
    void attach(const BarModel& model, BarEvents& events);

    /// Restacks the window with or without `Qt::WindowStaysOnTopHint`, keeping its
    /// geometry, visibility and state.
    void setTopMost(bool on) override;
    std::int32_t left() const override;
    std::int32_t top() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    /// Each edge is rounded to whole pixels; a window is at least 1 pixel each way.
    void move(std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height) override;
    WindowState windowState() const override;
    /// Minimised minimises; normal restores a minimised or maximised window.
    void setWindowState(WindowState state) override;
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
    void setMousePointer(MousePointer pointer) override;
    /// Schedules a repaint of what changed since the last call, and brings the pointer
    /// and what assistive technology sees up to date.
    void modelChanged() override;
    void show() override;
    /// Moves the window with the mouse (following its global position from the
    /// press) until every button is up, Escape puts it back where it was. Returns
    /// at once when no button is held. Runs a nested event loop: timers go on.
    void runMoveLoop() override;

    QWidget* widget() override { return this; }

    /// The tool-tip of the element under `position` (pixels); empty for none.
    QString toolTipAt(QPointF position) const;
    /// The pointer shown at `position` (pixels).
    QCursor cursorAt(QPointF position) const;
    /// The model the window paints; null before `attach`.
    const BarModel* barModel() const { return model_; }
    /// A press of `id` by assistive technology: a left click at the element's centre,
    /// reported to the program from the event loop soon after this call, never inside it,
    /// once no handler waits and the bar is not being dragged. A press of an element that
    /// is no longer on show there by then does nothing.
    void pressElement(ElementId id);
    /// The model revision the window last painted.
    std::uint64_t paintedRevision() const { return paintedRevision_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    /// The hand pointer drawn for the window's screen, made again when the screen's density
    /// changes.
    const QCursor& hand() const;
    void refreshCursor();
    void refreshAccessibleText();
    void endMoveLoop();
    void retryKeptCall() override;
    /// Clicks `id` at its centre, when it is on show there.
    void clickElement(ElementId id);
    /// Reports the changes of `screen`'s geometry, work area and resolution.
    void watchScreen(QScreen* screen);
    /// A change of the desktop: reported once the event loop has handled what came with it.
    void noteDesktopChange();

    /// Asks for a repaint of what changed since the last request (`BarRepaints`).
    void updateChanged();
    /// The bar as painted without the wipe's two covers, made again when anything else
    /// changed, for a paint of the window on `target` (the window's paint device and the
    /// image the paint lands in); nothing when the covers cannot simply be filled in over it
    /// (something drawn above a cover overlaps it, `coversLieOnTop`, or the target is no
    /// 32-bit image).
    const QImage* underlay(const QPaintDevice& window, const QPaintDevice& target);

    const BarModel* model_ = nullptr;
    BarEvents* events_ = nullptr;
    std::uint64_t paintedRevision_ = 0;
    BarRepaints repaints_;
    /// The pictures and the labels' laid-out texts, kept from one paint to the next.
    QtBarPaintCache paintCache_;
    /// The bar without the covers, and the model as it was painted there. A wipe's frame
    /// copies the strips the covers uncover from it instead of drawing text again.
    struct Underlay {
        QImage image;
        std::optional<BarSnapshot> painted;
    };
    Underlay underlay_;
    MousePointer surfacePointer_ = MousePointer::Default;
    mutable QCursor hand_;
    mutable int handScale_ = 0;
    std::optional<QPointF> mouse_;
    Qt::MouseButtons buttonsHeld_ = Qt::NoButton;
    QPointF pressGlobal_;
    QEventLoop* moveLoop_ = nullptr;
    QPoint moveStart_;
    BarAccessibilityEvents accessibility_;
    ElementPresses presses_;
    /// The reports of the desktop's changes, through the handler gate.
    GatedReport desktopReports_;
    bool desktopChangeNoted_ = false;
};

} // namespace ticker
