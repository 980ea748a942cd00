#include "platform/qt/qt_bar_window.h"
#include "platform/product.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_png.h"

#include <cstring>

#include "platform/qt/fonts.h"
#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_pictures.h"
#include "platform/qt/qt_run_soon.h"
#include "platform/window.h"
#include "window/bar_model.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace ticker {

namespace {

QRectF rectOf(const Element& e) {
    return QRectF(e.left, e.top, e.width, e.height);
}

/// Whether two states of an element look different on screen.
bool looksDifferent(const Element& a, const Element& b) {
    return a.left != b.left || a.top != b.top || a.width != b.width || a.height != b.height ||
           a.visible != b.visible || a.fill != b.fill || a.back != b.back || a.fore != b.fore ||
           a.caption != b.caption || !(a.font == b.font) || std::strcmp(a.picture, b.picture) != 0;
}

/// The pixels an element covers, with room to spare for anti-aliased edges and, for a
/// label, for glyphs that reach past their advance (a bold letter's last stroke).
QRect pixelsOf(const Element& e) {
    const int spare = e.kind == ElementKind::Label ? 4 : 1;
    return rectOf(e).toAlignedRect().adjusted(-spare, -spare, spare, spare);
}

/// Whether two states of an element differ in their place and size only.
bool onlyPlaceDiffers(const Element& a, const Element& b) {
    Element moved = b;
    moved.left = a.left;
    moved.top = a.top;
    moved.width = a.width;
    moved.height = a.height;
    return !looksDifferent(a, moved);
}

/// The pixels a filled rectangle certainly covers: an edge between pixels is rounded to
/// either of them, so only the pixels wholly inside are sure.
QRect pixelsInside(const Element& e) {
    const int left = static_cast<int>(std::ceil(e.left));
    const int top = static_cast<int>(std::ceil(e.top));
    const int right = static_cast<int>(std::floor(e.left + e.width));
    const int bottom = static_cast<int>(std::floor(e.top + e.height));
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

/// The pixels that may look different after an element went from `was` to `now`. A filled
/// rectangle that only moved or changed its size (a cover of the wipe) changes where it
/// starts or stops covering, not where it covers both times: what is drawn there, the
/// rectangle or what lies above it, stays.
QRegion changedPixels(const Element& was, const Element& now) {
    if (was.kind == ElementKind::Shape && was.visible && now.visible &&
        onlyPlaceDiffers(was, now)) {
        return (QRegion(rectOf(was).toAlignedRect()) + rectOf(now).toAlignedRect()) -
               (QRegion(pixelsInside(was)) & pixelsInside(now));
    }
    QRegion pixels;
    if (was.visible) {
        pixels += pixelsOf(was);
    }
    if (now.visible) {
        pixels += pixelsOf(now);
    }
    return pixels;
}

bool isCover(ElementId id) {
    return id == ElementId::HeadlineCover || id == ElementId::DescriptionCover;
}

/// The pixels an element may draw on: a picture or a filled rectangle rounds its edges to
/// whole pixels, a label's glyphs may reach past it.
QRect reachOf(const Element& e) {
    return e.kind == ElementKind::Label ? pixelsOf(e) : rectOf(e).toAlignedRect();
}

/// Whether each visible cover lies under nothing drawn after it but the other cover: then
/// the bar is the bar without the covers, with the covers filled in on top.
bool coversLieOnTop(const BarModel& model) {
    for (auto cover = kDrawingOrder.begin(); cover != kDrawingOrder.end(); ++cover) {
        if (!isCover(*cover) || !model[*cover].visible) {
            continue;
        }
        const QRect covered = rectOf(model[*cover]).toAlignedRect();
        for (auto above = cover + 1; above != kDrawingOrder.end(); ++above) {
            const Element& e = model[*above];
            if (!isCover(*above) && e.visible && reachOf(e).intersects(covered)) {
                return false;
            }
        }
    }
    return true;
}

/// Keys whose number does not follow from their character.
struct KeyNumber {
    int qtKey;
    std::int16_t code;
};
constexpr KeyNumber kKeyNumbers[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Printer, 42},
    {Qt::Key_Execute, 43},
    {Qt::Key_Print, 44},
    {Qt::Key_SysReq, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_Sleep, 95},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    // The punctuation keys of a US keyboard, shifted or not.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US keyboard: the digit key's number.
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
    {Qt::Key_ParenRight, 48},
};

/// The keypad's own numbers.
std::int16_t keypadCode(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<std::int16_t>(96 + (qtKey - Qt::Key_0));
    }
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma:
    case Qt::Key_Delete:
        return 110;
    case Qt::Key_Slash:
        return 111;
    default:
        return 0;
    }
}

} // namespace

std::int16_t virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const std::int16_t code = keypadCode(qtKey)) {
            return code;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return static_cast<std::int16_t>(112 + (qtKey - Qt::Key_F1));
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<std::int16_t>(qtKey); // Qt numbers these as their ASCII capitals
    }
    for (const KeyNumber& k : kKeyNumbers) {
        if (k.qtKey == qtKey) {
            return k.code;
        }
    }
    return 0;
}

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

QtBarWindow::QtBarWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), GatedCaller(qtRunSoon()),
      presses_([this](ElementId id) { clickElement(id); },
               [this] { return moveLoop_ != nullptr; }) {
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
}

QtBarWindow::~QtBarWindow() = default;

void QtBarWindow::attach(const BarModel& model, BarEvents& events) {
    model_ = &model;
    events_ = &events;
    paintedRevision_ = 0;
    requestedRevision_ = 0;
    shown_.reset();
    updateChanged();
    refreshAccessibleText();
    accessibility_.update(*this);
    refreshCursor();
}

void QtBarWindow::setTopMost(bool on) {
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
    setGeometry(pixelsOfTwips(left), pixelsOfTwips(top), std::max(pixelsOfTwips(width), 1),
                std::max(pixelsOfTwips(height), 1));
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
    if (model_->revision() != requestedRevision_) {
        updateChanged();
    }
    refreshAccessibleText();
    accessibility_.update(*this);
    refreshCursor();
}

void QtBarWindow::updateChanged() {
    const BarModel& model = *model_;
    requestedRevision_ = model.revision();
    if (!shown_ || shownBackground_ != model.background()) {
        std::array<Element, kElementCount> state;
        for (std::size_t i = 0; i < kElementCount; ++i) {
            state[i] = model[static_cast<ElementId>(i)];
        }
        shown_ = std::move(state);
        shownBackground_ = model.background();
        update();
        return;
    }
    // The wipe moves two covers 40 times a second: repaint only the strips they uncover.
    QRegion dirty;
    for (std::size_t i = 0; i < kElementCount; ++i) {
        const Element& now = model[static_cast<ElementId>(i)];
        Element& was = (*shown_)[i];
        if (!looksDifferent(now, was)) {
            continue;
        }
        dirty += changedPixels(was, now);
        was = now;
    }
    if (!dirty.isEmpty()) {
        update(dirty);
    }
}

void QtBarWindow::show() {
    QWidget::show();
}

void QtBarWindow::runMoveLoop() {
    if (moveLoop_ || buttonsHeld_ == Qt::NoButton) {
        return;
    }
    QEventLoop loop;
    moveLoop_ = &loop;
    moveStart_ = pos();
    grabMouse();
    loop.exec();
    releaseMouse();
    moveLoop_ = nullptr;
    presses_.resume();
}

void QtBarWindow::endMoveLoop() {
    if (moveLoop_) {
        moveLoop_->quit();
    }
}

QString QtBarWindow::toolTipAt(QPointF position) const {
    if (!model_) {
        return {};
    }
    const auto hit = model_->hitTest(position.x(), position.y());
    return hit ? qText((*model_)[*hit].toolTip) : QString();
}

QCursor QtBarWindow::cursorAt(QPointF position) const {
    if (model_) {
        if (const auto hit = model_->hitTest(position.x(), position.y())) {
            switch ((*model_)[*hit].pointer) {
            case ElementPointer::Hand:
                return hand();
            case ElementPointer::Default:
                return QCursor(Qt::ArrowCursor);
            case ElementPointer::Surface:
                break;
            }
        }
    }
    return QCursor(surfacePointer_ == MousePointer::SizeAll ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

QString QtBarWindow::accessibleText() const {
    if (!model_) {
        return {};
    }
    QStringList parts;
    for (const ElementId label : {ElementId::Headline, ElementId::Description}) {
        const QString text = qText(labelText((*model_)[label].caption));
        if (!text.isEmpty()) {
            parts.append(text);
        }
    }
    return parts.join(QLatin1Char('\n'));
}

void QtBarWindow::pressElement(ElementId id) {
    presses_.press(id);
}

void QtBarWindow::clickElement(ElementId id) {
    if (!model_ || !events_) {
        return;
    }
    const Element& e = (*model_)[id];
    const double x = e.left + e.width / 2;
    const double y = e.top + e.height / 2;
    if (!e.visible || model_->hitTest(x, y) != id) {
        return;
    }
    events_->mouseDown(x, y, mouse_button::Left, 0);
    events_->mouseUp(x, y, mouse_button::Left, 0);
}

void QtBarWindow::refreshAccessibleText() {
    const QString text = accessibleText();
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
        setCursor(cursorAt(QPointF(-1, -1)));
    }
}

const QPixmap& QtBarWindow::picture(const char* name, qreal devicePixelRatio) {
    const int scale = pictureScale(devicePixelRatio);
    const QString key = QString::fromLatin1(name) + QLatin1Char('@') + QString::number(scale);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        it = pictures_.insert(
            key, programPicture(QStringLiteral(":/pictures/") + QString::fromLatin1(name), scale));
    }
    return *it;
}

const QCursor& QtBarWindow::hand() const {
    const int scale = pictureScale(devicePixelRatioF());
    if (scale != handScale_) {
        hand_ = handPointer(scale);
        handScale_ = scale;
    }
    return hand_;
}

bool QtBarWindow::event(QEvent* event) {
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
    if (!model_) {
        painter.fillRect(rect(), qColour(kDescriptionColour));
        return;
    }
    const QRegion& region = event->region();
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
        for (const ElementId id : kDrawingOrder) {
            const Element& e = (*model_)[id];
            if (isCover(id) && e.visible && region.intersects(pixelsOf(e))) {
                painter.fillRect(rectOf(e), qColour(e.fill));
            }
        }
    } else {
        paintElements(painter, region, true);
    }
    paintedRevision_ = model_->revision();
}

const QImage* QtBarWindow::underlay(const QPaintDevice& window, const QPaintDevice& target) {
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
    const QSize size = (QSizeF(QWidget::size()) * ratio).toSize();
    // The underlay's text is laid out at the window's resolution, as it would be on the window.
    const int dotsPerMeterX = qRound(window.logicalDpiX() / 0.0254);
    const int dotsPerMeterY = qRound(window.logicalDpiY() / 0.0254);
    Underlay& under = underlay_;
    bool fresh =
        under.image.size() == size && under.image.format() == format &&
        under.image.devicePixelRatio() == ratio && under.image.dotsPerMeterX() == dotsPerMeterX &&
        under.image.dotsPerMeterY() == dotsPerMeterY && under.background == model.background();
    for (std::size_t i = 0; i < kElementCount && fresh; ++i) {
        const auto id = static_cast<ElementId>(i);
        fresh = isCover(id) || !looksDifferent(model[id], under.elements[i]);
    }
    if (!fresh) {
        if (under.image.size() != size || under.image.format() != format) {
            under.image = QImage(size, format);
        }
        under.image.setDevicePixelRatio(ratio);
        under.image.setDotsPerMeterX(dotsPerMeterX);
        under.image.setDotsPerMeterY(dotsPerMeterY);
        QPainter painter(&under.image);
        paintElements(painter, QRegion(rect()), false);
        for (std::size_t i = 0; i < kElementCount; ++i) {
            under.elements[i] = model[static_cast<ElementId>(i)];
        }
        under.background = model.background();
    }
    return &under.image;
}

void QtBarWindow::paintElements(QPainter& painter, const QRegion& region, bool covers) {
    const BarModel& model = *model_;
    painter.fillRect(rect(), qColour(model.background()));
    // A wipe's frame repaints two strips: what lies wholly outside them is not drawn at all
    // (clipped away, a label's text would still be laid out glyph by glyph).
    for (const ElementId id : kDrawingOrder) {
        const Element& e = model[id];
        if (!e.visible || !region.intersects(pixelsOf(e)) || (!covers && isCover(id))) {
            continue;
        }
        switch (e.kind) {
        case ElementKind::Picture: {
            const qreal ratio = painter.device()->devicePixelRatioF();
            const QPixmap& pixmap = picture(e.picture, ratio);
            // A picture drawn for another density than the screen's is scaled: smoothly.
            painter.setRenderHint(QPainter::SmoothPixmapTransform,
                                  ratio != pixmap.devicePixelRatio());
            painter.drawPixmap(rectOf(e), pixmap, QRectF(pixmap.rect()));
        } break;
        case ElementKind::Shape:
            painter.fillRect(rectOf(e), qColour(e.fill));
            break;
        case ElementKind::Label: {
            // The text is not clipped to the label: a glyph's ink may reach a little past
            // its advance, and the window's edge ends a text that is too long.
            painter.fillRect(rectOf(e), qColour(e.back));
            LaidOutText& text = laidOut_[static_cast<std::size_t>(id)];
            const qreal dpi = fontDpiOf(*painter.device());
            if (text.caption != e.caption || !(text.spec == e.font) || text.dpi != dpi) {
                text.caption = e.caption;
                text.spec = e.font;
                text.dpi = dpi;
                text.font = makeFont(e.font, dpi);
                text.text = QStaticText(qText(labelText(e.caption)));
                text.text.setTextFormat(Qt::PlainText);
                text.text.setPerformanceHint(QStaticText::AggressiveCaching);
                text.text.prepare(QTransform(), text.font);
            }
            painter.setFont(text.font);
            painter.setPen(qColour(e.fore));
            painter.drawStaticText(QPointF(e.left, e.top), text.text);
            break;
        }
        }
    }
}

void QtBarWindow::mousePressEvent(QMouseEvent* event) {
    // A click gives the bar the keyboard, as it would any window.
    if (!isActiveWindow()) {
        activateWindow();
    }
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
    if (const std::int16_t code = virtualKeyCode(event->key(), event->modifiers())) {
        events_->keyUp(code, shiftState(event->modifiers()));
    }
}

void QtBarWindow::leaveEvent(QEvent* event) {
    mouse_.reset();
    QWidget::leaveEvent(event);
}

void QtBarWindow::closeEvent(QCloseEvent* event) {
    if (!events_) {
        event->accept();
        return;
    }
    // The program ends the process itself; the window never closes on its own.
    event->ignore();
    if (mayCall()) {
        events_->systemClose();
    }
}

void QtBarWindow::retryKeptCall() {
    if (mayCall()) {
        events_->systemClose();
    }
}

} // namespace ticker
