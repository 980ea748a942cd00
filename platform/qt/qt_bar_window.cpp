/*
 * Implements the bar as a frameless Qt widget that turns Qt's mouse, key, close and screen signals
 * into calls on the program's BarEvents, and draws and describes whatever BarModel is attached.
 * After attach, each modelChanged asks repaints_ what to update, refreshes the accessible
 * description and part events, and resets the cursor. Desktop changes are gathered into one
 * deferred report; element presses from assistive technology go through presses_, which is told
 * whether a move loop runs and is resumed when one ends. Dragging runs a nested event loop that a
 * release, a buttonless move or Escape ends. When the paint target is an image in a 32-bit format
 * and covers lie on top, the bar beneath them is painted once into a kept image and copied.
 */
#include "platform/qt/qt_bar_window.h"

#include "platform/product.h"
#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_bar_canvas.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_pictures.h"
#include "platform/qt/qt_run_soon.h"
#include "platform/window.h"
#include "window/bar_accessibility.h"
#include "window/bar_model.h"
#include "window/bar_painter.h"
#include "window/bar_pointer.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace ticker {

// Maps Qt's modifiers to the program's shift bits; any other modifier is dropped.
std::int16_t shiftState(Qt::KeyboardModifiers modifiers) {
    std::int16_t shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        shift |= shift_mask::Shift;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        shift |= shift_mask::Ctrl;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        shift |= shift_mask::Alt;
    }
    return shift;
}

// Only left, right and middle are mapped; any other button gives 0.
std::int16_t mouseButtons(Qt::MouseButtons buttons) {
    std::int16_t code = 0;
    if (buttons.testFlag(Qt::LeftButton)) {
        code |= mouse_button::Left;
    }
    if (buttons.testFlag(Qt::RightButton)) {
        code |= mouse_button::Right;
    }
    if (buttons.testFlag(Qt::MiddleButton)) {
        code |= mouse_button::Middle;
    }
    return code;
}

// GatedCaller, presses_ and desktopReports_ are all given qtRunSoon; desktopReports_ reaches
// events_ only once attach has set it.
QtBarWindow::QtBarWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), GatedCaller(qtRunSoon()),
      presses_(
          qtRunSoon(), [this](ElementId id) { clickElement(id); },
          [this] { return moveLoop_ != nullptr; }),
      desktopReports_(qtRunSoon(), [this] {
          if (events_) {
              events_->desktopChanged();
          }
      }) {
    registerProgramResources();
    installBarAccessibility();
    setWindowTitle(qText(kAppTitle));
    setWindowIcon(programIcon());
    setAccessibleName(qText(kAppTitle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The bar is seldom the active window; its tool-tips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // Without a QGuiApplication no screen is watched and no desktop change is reported.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application) {
        // A new screen is watched like the others, and its arrival counts as a change.
        connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            noteDesktopChange();
        });
        connect(application, &QGuiApplication::screenRemoved, this,
                &QtBarWindow::noteDesktopChange);
        connect(application, &QGuiApplication::primaryScreenChanged, this,
                &QtBarWindow::noteDesktopChange);
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
    }
}

void QtBarWindow::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &QtBarWindow::noteDesktopChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &QtBarWindow::noteDesktopChange);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QtBarWindow::noteDesktopChange);
}

void QtBarWindow::noteDesktopChange() {
    // A burst of signals sets the flag once, so only one timer is queued: a new screen's
    // screenAdded, geometryChanged and availableGeometryChanged end in one report.
    if (desktopChangeNoted_) {
        return;
    }
    desktopChangeNoted_ = true;
    // After the rest of what the system sent with it: a new screen's size and work area
    // arrive one after the other.
    QTimer::singleShot(0, this, [this] {
        desktopChangeNoted_ = false;
        desktopReports_.report();
    });
}

QtBarWindow::~QtBarWindow() = default;

void QtBarWindow::attach(const BarModel& model, BarEvents& events) {
    model_ = &model;
    events_ = &events;
    // Forgets what was painted for any earlier model before the first update of this one.
    paintedRevision_ = 0;
    repaints_.reset();
    updateChanged();
    refreshAccessibleText();
    accessibility_.update(*this);
    refreshCursor();
}

void QtBarWindow::setTopMost(bool on) {
    // Nothing to do when the flag already matches, which also spares re-creating the native
    // window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
        return;
    }
    // Changing a window flag re-creates the native window hidden; put it back.
    const bool visible = isVisible();
    const QRect geometry = QWidget::geometry();
    const Qt::WindowStates state = QWidget::windowState();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(geometry);
    QWidget::setWindowState(state);
    if (visible) {
        QWidget::show();
    }
}

// Positions and sizes are reported in twips: whole pixels times kTwipsPerPixel.
std::int32_t QtBarWindow::left() const {
    return QWidget::geometry().x() * kTwipsPerPixel;
}
std::int32_t QtBarWindow::top() const {
    return QWidget::geometry().y() * kTwipsPerPixel;
}
std::int32_t QtBarWindow::width() const {
    return QWidget::width() * kTwipsPerPixel;
}
std::int32_t QtBarWindow::height() const {
    return QWidget::height() * kTwipsPerPixel;
}

void QtBarWindow::move(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height) {
    // Each edge to its nearest pixel: a window given the edges of a work area lies on them.
    const int x = pixelsOfTwips(left);
    const int y = pixelsOfTwips(top);
    // Width and height come from rounding the far edges, not the sizes, so windows sharing an edge
    // in twips share it in pixels; each side is at least one pixel.
    setGeometry(x, y, std::max(pixelsOfTwips(static_cast<double>(left) + width) - x, 1),
                std::max(pixelsOfTwips(static_cast<double>(top) + height) - y, 1));
}

WindowState QtBarWindow::windowState() const {
    const Qt::WindowStates state = QWidget::windowState();
    if (state.testFlag(Qt::WindowMinimized)) {
        return WindowState::Minimised;
    }
    if (state.testFlag(Qt::WindowMaximized)) {
        return WindowState::Maximised;
    }
    return WindowState::Normal;
}

void QtBarWindow::setWindowState(WindowState state) {
    switch (state) {
    case WindowState::Minimised:
        showMinimized();
        break;
    case WindowState::Maximised:
        showMaximized();
        break;
    case WindowState::Normal:
        // Normal only restores a minimised or maximised window; one already normal is left alone.
        if (QWidget::windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
            showNormal();
        }
        break;
    }
}

std::string QtBarWindow::caption() const {
    return programText(windowTitle());
}

void QtBarWindow::setCaption(const std::string& caption) {
    setWindowTitle(qText(caption));
}

void QtBarWindow::setMousePointer(MousePointer pointer) {
    surfacePointer_ = pointer;
    refreshCursor();
}

void QtBarWindow::modelChanged() {
    if (!model_) {
        return;
    }
    updateChanged();
    refreshAccessibleText();
    accessibility_.update(*this);
    refreshCursor();
}

void QtBarWindow::updateChanged() {
    // repaints_ compares the model with what it last saw and answers with everything, a region, or
    // nothing.
    const Repaint repaint = repaints_.request(*model_);
    if (repaint.everything) {
        update();
    } else if (!repaint.nothing()) {
        update(qRegion(repaint.region));
    }
}

void QtBarWindow::show() {
    QWidget::show();
}

void QtBarWindow::runMoveLoop() {
    // Runs only while a button is held and never inside itself; it blocks here until the loop is
    // quit.
    if (moveLoop_ || buttonsHeld_ == Qt::NoButton) {
        return;
    }
    QEventLoop loop;
    moveLoop_ = &loop;
    moveStart_ = pos();
    // The grab keeps moves and the release coming to the bar while the pointer runs ahead of the
    // window.
    grabMouse();
    loop.exec();
    releaseMouse();
    moveLoop_ = nullptr;
    // moveLoop_ is cleared before resume, since presses_ tests it to learn whether a loop runs.
    presses_.resume();
}

void QtBarWindow::endMoveLoop() {
    if (moveLoop_) {
        moveLoop_->quit();
    }
}

QString QtBarWindow::toolTipAt(QPointF position) const {
    return model_ ? qText(ticker::toolTipAt(*model_, position.x(), position.y())) : QString();
}

QCursor QtBarWindow::cursorAt(QPointF position) const {
    // Without a model the surface pointer alone decides; with one, the model chooses by position.
    const PointerShape shape = model_
                                   ? pointerAt(*model_, surfacePointer_, position.x(), position.y())
                                   : surfacePointer(surfacePointer_);
    switch (shape) {
    case PointerShape::Hand:
        return hand();
    case PointerShape::SizeAll:
        return QCursor(Qt::SizeAllCursor);
    case PointerShape::Arrow:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

void QtBarWindow::pressElement(ElementId id) {
    presses_.press(id);
}

void QtBarWindow::clickElement(ElementId id) {
    if (!model_ || !events_) {
        return;
    }
    const auto point = pressPoint(*model_, id);
    if (!point) {
        return;
    }
    events_->mouseDown(point->x, point->y, mouse_button::Left, 0);
    events_->mouseUp(point->x, point->y, mouse_button::Left, 0);
}

void QtBarWindow::refreshAccessibleText() {
    const QString text = model_ ? qText(storyText(*model_)) : QString();
    if (text == accessibleDescription()) {
        return;
    }
    // Qt announces the change to assistive technology (QAccessible::DescriptionChanged).
    setAccessibleDescription(text);
}

void QtBarWindow::refreshCursor() {
    if (mouse_) {
        setCursor(cursorAt(*mouse_));
    } else {
        // A point above and left of the window stands for no pointer over it.
        setCursor(cursorAt(QPointF(-1, -1)));
    }
}

const QCursor& QtBarWindow::hand() const {
    // The hand cursor is rebuilt only when the picture scale changes, as on a screen of another
    // density.
    const int scale = pictureScale(devicePixelRatioF());
    if (scale != handScale_) {
        hand_ = handPointer(scale);
        handScale_ = scale;
    }
    return hand_;
}

bool QtBarWindow::event(QEvent* event) {
    // An empty tip hides any tip on show; true is returned either way, so QWidget's own tool-tip
    // handling never runs.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void QtBarWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // With nothing attached the whole window is one colour.
    if (!model_) {
        painter.fillRect(rect(), qColour(kDescriptionColour));
        return;
    }
    const QRegion& region = event->region();
    const PixelRegion pixels = pixelRegion(region);
    QtBarCanvas canvas(painter, paintCache_, pixels);
    // Source composition replaces pixels rather than blending; each logical rectangle is read from
    // the image at its ratio, so (10, 0, 20, 5) at ratio 2 reads (20, 0, 40, 10).
    if (const QImage* under = underlay(*this, *painter.paintEngine()->paintDevice())) {
        // What lies under the covers is copied, not drawn again; then the covers.
        const qreal ratio = under->devicePixelRatio();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) {
            painter.drawImage(
                QRectF(r), *under,
                QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintCovers(*model_, canvas, pixels);
    } else {
        paintBar(*model_, canvas, pixels);
    }
    paintedRevision_ = model_->revision();
}

const QImage* QtBarWindow::underlay(const QPaintDevice& window, const QPaintDevice& target) {
    // Only an image target with covers on top and a 32-bit format gets an underlay; otherwise the
    // whole bar is painted directly.
    if (target.devType() != QInternal::Image || !coversLieOnTop(*model_)) {
        return nullptr;
    }
    const QImage::Format format = static_cast<const QImage&>(target).format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied) {
        return nullptr;
    }
    const BarModel& model = *model_;
    const qreal ratio = window.devicePixelRatioF();
    // The image is in device pixels: a 300 by 20 window at ratio 1.5 needs 450 by 30.
    const QSize size = (QSizeF(QWidget::size()) * ratio).toSize();
    // The underlay's text is laid out at the window's resolution, as it would be on the window.
    const int dotsPerMeterX = qRound(window.logicalDpiX() / 0.0254);
    const int dotsPerMeterY = qRound(window.logicalDpiY() / 0.0254);
    Underlay& under = underlay_;
    // The kept image is reused only while its size, format, ratio and resolution match and the
    // model looks the same apart from its covers.
    const bool fresh = under.image.size() == size && under.image.format() == format &&
                       under.image.devicePixelRatio() == ratio &&
                       under.image.dotsPerMeterX() == dotsPerMeterX &&
                       under.image.dotsPerMeterY() == dotsPerMeterY && under.painted &&
                       under.painted->looksTheSameBesideCovers(model);
    if (!fresh) {
        // Reallocated only for a new size or format; a new ratio or resolution repaints into the
        // same image.
        if (under.image.size() != size || under.image.format() != format) {
            under.image = QImage(size, format);
        }
        under.image.setDevicePixelRatio(ratio);
        under.image.setDotsPerMeterX(dotsPerMeterX);
        under.image.setDotsPerMeterY(dotsPerMeterY);
        QPainter painter(&under.image);
        const PixelRegion whole = pixelRegion(QRegion(rect()));
        QtBarCanvas canvas(painter, paintCache_, whole);
        paintBar(model, canvas, whole, BarLayers::WithoutCovers);
        // Keeps what was painted so the next paint can compare the model with it.
        under.painted.emplace(model);
    }
    return &under.image;
}

void QtBarWindow::mousePressEvent(QMouseEvent* event) {
    // A click gives the bar the keyboard, as it would any window.
    if (!isActiveWindow()) {
        activateWindow();
    }
    // Buttons and positions are recorded even during a move loop, which needs them though the
    // press is not passed on.
    buttonsHeld_ = event->buttons();
    mouse_ = event->position();
    pressGlobal_ = event->globalPosition();
    if (moveLoop_ || !events_) {
        return;
    }
    events_->mouseDown(event->position().x(), event->position().y(), mouseButtons(event->button()),
                       shiftState(event->modifiers()));
}

void QtBarWindow::mouseReleaseEvent(QMouseEvent* event) {
    buttonsHeld_ = event->buttons();
    if (moveLoop_) {
        // The move loop takes the release, as a title bar's would.
        if (buttonsHeld_ == Qt::NoButton) {
            endMoveLoop();
        }
        return;
    }
    if (events_) {
        events_->mouseUp(event->position().x(), event->position().y(),
                         mouseButtons(event->button()), shiftState(event->modifiers()));
    }
}

void QtBarWindow::mouseMoveEvent(QMouseEvent* event) {
    if (moveLoop_) {
        // The window follows the pointer: its start position plus the pointer's travel on the
        // screen since the press.
        const QPointF delta = event->globalPosition() - pressGlobal_;
        QWidget::move(moveStart_ + delta.toPoint());
        if (event->buttons() == Qt::NoButton) {
            buttonsHeld_ = Qt::NoButton; // the release went elsewhere
            endMoveLoop();
        }
        return;
    }
    mouse_ = event->position();
    if (events_) {
        events_->mouseMove(event->position().x(), event->position().y(),
                           mouseButtons(event->buttons()), shiftState(event->modifiers()));
    }
    refreshCursor();
}

void QtBarWindow::keyPressEvent(QKeyEvent* event) {
    // Escape puts the window back where the drag began.
    if (moveLoop_ && event->key() == Qt::Key_Escape) {
        QWidget::move(moveStart_);
        endMoveLoop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QtBarWindow::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its press, but is released once.
    if (event->isAutoRepeat() || !events_) {
        return;
    }
    // The program reads one key: F1 (with Shift+Ctrl+Alt, breaking news at once).
    if (event->key() == Qt::Key_F1) {
        events_->keyUp(key_code::F1, shiftState(event->modifiers()));
    }
}

void QtBarWindow::leaveEvent(QEvent* event) {
    mouse_.reset();
    QWidget::leaveEvent(event);
}

void QtBarWindow::closeEvent(QCloseEvent* event) {
    // With no program attached the window closes normally.
    if (!events_) {
        event->accept();
        return;
    }
    // The program ends the process itself; the window never closes on its own.
    event->ignore();
    // When mayCall refuses, no close is sent now; retryKeptCall sends it later.
    if (mayCall()) {
        events_->systemClose();
    }
}

// Sends the close held back by closeEvent once mayCall allows it.
void QtBarWindow::retryKeptCall() {
    if (mayCall()) {
        events_->systemClose();
    }
}

} // namespace ticker
