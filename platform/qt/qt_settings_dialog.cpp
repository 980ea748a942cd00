#include "platform/qt/qt_settings_dialog.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_png.h"

#include "platform/qt/fonts.h"
#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_pictures.h"
#include "platform/window.h"
#include "settings/settings_dialog_model.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace ticker {

namespace {

constexpr std::int16_t kBackspace = 8;
constexpr std::int16_t kLineFeed = 10;
constexpr std::int16_t kEnter = 13;
constexpr std::int16_t kEscape = 27;
constexpr std::int16_t kDelete = 127;
/// What the system's code-page conversion gives for a character it cannot hold.
constexpr std::int16_t kUnmappable = '?';

/// One character a key press types: its character code and the text it stands for.
struct TypedCharacter {
    std::int16_t code;
    QString text;
};

/// The code of a printable character in the locale's code page.
std::int16_t codePageCode(char32_t character) {
    if (character < 0x80) {
        return static_cast<std::int16_t>(character);
    }
    const QByteArray bytes = QString::fromUcs4(&character, 1).toLocal8Bit();
    if (bytes.size() != 1) {
        return kUnmappable;
    }
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes.at(0)));
}

bool isControlCharacter(char32_t character) {
    return QChar::category(character) == QChar::Other_Control;
}

std::vector<TypedCharacter> typedCharacters(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return {}; // a menu mnemonic or a desktop shortcut, never a character
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace:
        return {{ctrl ? kDelete : kBackspace, {}}};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {{ctrl ? kLineFeed : kEnter, {}}};
    case Qt::Key_Escape:
        return {{kEscape, {}}};
    default:
        break;
    }
    if (ctrl) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return {{static_cast<std::int16_t>(key - Qt::Key_A + 1), {}}};
        }
        return {};
    }
    std::vector<TypedCharacter> typed;
    for (const char32_t character : event.text().toUcs4()) {
        // Delete, Tab and the like come with a control character as their text.
        if (!isControlCharacter(character)) {
            typed.push_back({codePageCode(character), QString::fromUcs4(&character, 1)});
        }
    }
    return typed;
}

/// True when the key brings text that a text box would take, although it types no
/// character (Alt or Ctrl held with a key that has no control character).
bool bringsText(const QKeyEvent& event) {
    const QList<uint> characters = event.text().toUcs4();
    return std::any_of(characters.begin(), characters.end(),
                       [](uint c) { return !isControlCharacter(c); });
}

bool isControlCode(std::int16_t code) {
    return code < ' ' || code == kDelete;
}

/// The text a code the program chose instead of the typed one stands for.
QString textOfCode(std::int16_t code) {
    if (code < 0x80) {
        return QString(QChar(code));
    }
    const char byte = static_cast<char>(code & 0xFF);
    return QString::fromLocal8Bit(&byte, 1);
}

bool isPasteKey(const QKeyEvent& event) {
    return event.matches(QKeySequence::Paste) ||
           (event.key() == Qt::Key_Insert && event.modifiers() == Qt::ShiftModifier);
}

} // namespace

std::vector<std::int16_t> typedCharacterCodes(const QKeyEvent& event) {
    std::vector<std::int16_t> codes;
    for (const TypedCharacter& typed : typedCharacters(event)) {
        codes.push_back(typed.code);
    }
    return codes;
}

/// The dialog's top-level window and its controls. It reports to the program until
/// the view lets go of it (`detach`); after that it takes no more input and only
/// waits to be deleted.
class QtSettingsDialogWindow final : public QWidget {
  public:
    QtSettingsDialogWindow(const SettingsDialogModel& model, SettingsDialogEvents& events);

    /// The program to report to; null once the view has let go.
    SettingsDialogEvents* events() const { return events_; }
    void detach() {
        events_ = nullptr;
        model_ = nullptr;
    }
    /// Shows every control as the model has it now.
    void refresh();
    /// The focusable control first in tab order; null when none takes the focus.
    QWidget* firstInTabOrder() const;
    /// Places the window, frame and all, with its centre at `centre`; a frame the
    /// window manager adds later is taken into account once it is known.
    void centreOn(QPoint centre);
    /// Centres the window again, frame and all, when its frame has become known.
    void centreInFrame();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeControl(std::size_t index);
    void refreshControl(const DialogControl& control, QWidget& widget);
    void refreshTabOrder();
    QString rowLabelText(std::size_t index) const;

    const SettingsDialogModel* model_;
    SettingsDialogEvents* events_;
    QCursor hand_;
    std::array<QWidget*, kDialogControlCount> controls_{};
    std::optional<QPoint> centre_; ///< to centre on once the frame is known
};

namespace {

/// A time box: every typed character passes the program's key filter, every paste
/// (keys, context menu, middle button, drop) its paste check.
class TimeBox final : public QLineEdit {
  public:
    TimeBox(QtSettingsDialogWindow& window, std::size_t index)
        : QLineEdit(&window), window_(window), index_(index) {
        // Characters must come as key presses, where the filter sees them.
        setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (SettingsDialogEvents* events = window_.events()) {
                events->textEdited(index_, programText(text));
            }
        });
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const std::vector<TypedCharacter> typed = typedCharacters(*event);
        if (typed.empty()) {
            if (isPasteKey(*event)) {
                event->accept();
                pasteChecked(QGuiApplication::clipboard()->text());
                return;
            }
            if (bringsText(*event)) {
                event->accept(); // Alt+X and the like: never text in a time box
                return;
            }
            QLineEdit::keyPressEvent(event); // moving about, Delete, Ctrl+Insert ...
            return;
        }
        event->accept();
        if (typed.size() == 1 && isControlCode(typed.front().code)) {
            typeControl(event, typed.front().code);
            return;
        }
        QString accepted;
        for (const TypedCharacter& character : typed) {
            std::int16_t code = character.code;
            if (!filter(code)) {
                continue;
            }
            if (code == character.code) {
                accepted += character.text;
            } else if (!isControlCode(code)) {
                accepted += textOfCode(code);
            }
        }
        if (!accepted.isEmpty()) {
            insert(accepted); // at most `maxLength` characters in all
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* action : menu->actions()) {
            // The menu's Paste is the action wired to `paste()`, whatever its language.
            const bool paste = disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) |
                               disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
            if (paste) {
                action->setObjectName(QStringLiteral("edit-paste"));
                connect(action, &QAction::triggered, this,
                        [this] { pasteChecked(QGuiApplication::clipboard()->text()); });
            }
        }
        menu->popup(event->globalPos());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The middle button pastes the selection on desktops that have one.
        if (event->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            event->accept();
            pasteChecked(QGuiApplication::clipboard()->text(QClipboard::Selection));
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    void dropEvent(QDropEvent* event) override {
        SettingsDialogEvents* events = window_.events();
        const QMimeData* data = event->mimeData();
        if (events && data && data->hasText() &&
            events->acceptPaste(index_, programText(data->text()))) {
            QLineEdit::dropEvent(event);
            return;
        }
        event->ignore();
        QDragLeaveEvent leave; // takes the drop's cursor out of the box
        QLineEdit::dragLeaveEvent(&leave);
    }

  private:
    /// Runs the program's key filter on `code`; false when the character is discarded.
    bool filter(std::int16_t& code) {
        SettingsDialogEvents* events = window_.events();
        if (!events) {
            return false;
        }
        events->keyPress(index_, code);
        return code != 0;
    }

    /// A control character: the key does what it does in any text box (Backspace
    /// deletes, Ctrl+C copies ...) unless the filter discards it.
    void typeControl(QKeyEvent* event, std::int16_t typedCode) {
        std::int16_t code = typedCode;
        if (!filter(code)) {
            return;
        }
        if (code != typedCode) {
            if (!isControlCode(code)) {
                insert(textOfCode(code));
            }
            return;
        }
        if (isPasteKey(*event)) {
            pasteChecked(QGuiApplication::clipboard()->text());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void pasteChecked(const QString& text) {
        SettingsDialogEvents* events = window_.events();
        if (!events || isReadOnly() || !events->acceptPaste(index_, programText(text))) {
            return;
        }
        insert(text); // at most `maxLength` characters in all
    }

    QtSettingsDialogWindow& window_;
    std::size_t index_;
};

/// A check box that shows the model's state only: a click is reported, and the box
/// changes when the model says so.
class ModelCheckBox final : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override {}
};

/// A label that reports a click of the left button (pressed and released over it).
class DialogLabel final : public QLabel {
  public:
    DialogLabel(QtSettingsDialogWindow& window, std::size_t index)
        : QLabel(&window), window_(window), index_(index) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        pressed_ = false;
        QLabel::mouseReleaseEvent(event);
        if (!click) {
            return;
        }
        if (SettingsDialogEvents* events = window_.events()) {
            events->labelClicked(index_);
        }
    }

  private:
    QtSettingsDialogWindow& window_;
    std::size_t index_;
    bool pressed_ = false;
};

} // namespace

QtSettingsDialogWindow::QtSettingsDialogWindow(const SettingsDialogModel& model,
                                               SettingsDialogEvents& events)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(&model), events_(&events) {
    hand_ = handPointer(pictureScale(devicePixelRatioF()));
    setFixedSize(pixelsOfTwips(kDialogInnerWidth), pixelsOfTwips(kDialogInnerHeight));
    setAutoFillBackground(true);
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        controls_[i] = makeControl(i);
        controls_[i]->setObjectName(QString::fromLatin1(model.controls[i].name));
    }
    refresh();
}

QWidget* QtSettingsDialogWindow::makeControl(std::size_t index) {
    switch (model_->controls[index].kind) {
    case DialogControlKind::CheckBox: {
        auto* box = new ModelCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, index] {
            if (events_) {
                events_->checkClicked(index);
            }
        });
        // Assistive technology toggles the box itself: report that as a click too,
        // then show the model's state whatever the program made of it.
        connect(box, &QCheckBox::toggled, this, [this, index, box](bool checked) {
            if (!model_ || checked == model_->controls[index].checked) {
                return;
            }
            if (events_) {
                events_->checkClicked(index);
            }
            if (model_ && box->isChecked() != model_->controls[index].checked) {
                box->setChecked(model_->controls[index].checked);
            }
        });
        return box;
    }
    case DialogControlKind::TextBox:
        return new TimeBox(*this, index);
    case DialogControlKind::Button: {
        auto* button = new QPushButton(this);
        // Enter presses the button that has the focus, as in any dialog.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (events_) {
                events_->buttonClicked(index);
            }
        });
        return button;
    }
    case DialogControlKind::Label:
        break;
    }
    return new DialogLabel(*this, index);
}

void QtSettingsDialogWindow::refresh() {
    if (!model_) {
        return;
    }
    setWindowTitle(qText(model_->caption));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, qColour(model_->background));
    setPalette(palette);
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        refreshControl(model_->controls[i], *controls_[i]);
        controls_[i]->setAccessibleName(rowLabelText(i));
    }
    refreshTabOrder();
}

void QtSettingsDialogWindow::refreshControl(const DialogControl& control, QWidget& widget) {
    const int left = pixelsOfTwips(control.left);
    const int top = pixelsOfTwips(control.top);
    widget.setGeometry(left, top, pixelsOfTwips(control.left + control.width) - left,
                       pixelsOfTwips(control.top + control.height) - top);
    widget.setFont(makeFont(control.font, fontDpiOf(widget)));
    widget.setFocusPolicy(control.tabIndex >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (control.handPointer) {
        widget.setCursor(hand_);
    } else {
        widget.unsetCursor();
    }
    const QString text = qText(control.text);
    QPalette palette = widget.palette();
    switch (control.kind) {
    case DialogControlKind::Label: {
        auto& label = static_cast<QLabel&>(widget);
        palette.setColor(QPalette::WindowText, qColour(control.fore));
        palette.setColor(QPalette::Window, qColour(control.back));
        label.setAutoFillBackground(!control.transparent);
        label.setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label.setText(text);
        break;
    }
    case DialogControlKind::CheckBox: {
        auto& box = static_cast<QCheckBox&>(widget);
        // A button fills with the button colour; the label is drawn in the window text.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
            palette.setColor(role, qColour(control.fore));
        }
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) {
            palette.setColor(role, qColour(control.back));
        }
        box.setAutoFillBackground(true);
        box.setText(text);
        box.setChecked(control.checked);
        break;
    }
    case DialogControlKind::TextBox: {
        auto& edit = static_cast<QLineEdit&>(widget);
        palette.setColor(QPalette::Text, qColour(control.fore));
        palette.setColor(QPalette::Base, qColour(control.back));
        edit.setAlignment(control.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        edit.setMaxLength(control.maxLength > 0 ? control.maxLength : 32767);
        edit.setTextMargins(0, 0, 0, 0);
        if (edit.text() != text) {
            edit.setText(text); // no `textEdited`: only the user's editing reports
        }
        break;
    }
    case DialogControlKind::Button: {
        auto& button = static_cast<QPushButton&>(widget);
        palette.setColor(QPalette::ButtonText, qColour(control.fore));
        palette.setColor(QPalette::Button, qColour(control.back));
        button.setText(text);
        break;
    }
    }
    widget.setPalette(palette);
}

void QtSettingsDialogWindow::refreshTabOrder() {
    std::vector<std::pair<int, QWidget*>> order;
    for (std::size_t i = 0; i < kDialogControlCount; ++i) {
        if (model_->controls[i].tabIndex >= 0) {
            order.emplace_back(model_->controls[i].tabIndex, controls_[i]);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
    }
}

QString QtSettingsDialogWindow::rowLabelText(std::size_t index) const {
    const DialogControl& control = model_->controls[index];
    if (control.kind == DialogControlKind::Label || control.kind == DialogControlKind::Button) {
        return {};
    }
    // A box is named by the label that starts its row, for assistive technology.
    const DialogControl* nearest = nullptr;
    for (const DialogControl& other : model_->controls) {
        if (other.kind == DialogControlKind::Label && other.top == control.top &&
            other.left < control.left && (!nearest || other.left > nearest->left)) {
            nearest = &other;
        }
    }
    return nearest ? qText(nearest->text) : QString();
}

QWidget* QtSettingsDialogWindow::firstInTabOrder() const {
    QWidget* first = nullptr;
    int firstTab = -1;
    for (std::size_t i = 0; model_ && i < kDialogControlCount; ++i) {
        const int tab = model_->controls[i].tabIndex;
        if (tab >= 0 && (firstTab < 0 || tab < firstTab)) {
            firstTab = tab;
            first = controls_[i];
        }
    }
    return first;
}

void QtSettingsDialogWindow::centreOn(QPoint centre) {
    QRect frame = frameGeometry();
    frame.moveCenter(centre);
    move(frame.topLeft());
    // Before the window is first shown its frame is not known yet.
    if (frameGeometry() == geometry()) {
        centre_ = centre;
    } else {
        centre_.reset();
    }
}

void QtSettingsDialogWindow::centreInFrame() {
    if (centre_ && isVisible() && frameGeometry() != geometry()) {
        centreOn(*centre_);
    }
}

void QtSettingsDialogWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    centreInFrame();
}

void QtSettingsDialogWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    centre_.reset();
}

void QtSettingsDialogWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    hide();
    if (SettingsDialogEvents* events = events_) {
        events->closedByUser(); // the view goes now; this window with it, later
    }
}

QtSettingsDialogView::QtSettingsDialogView(const SettingsDialogModel& model,
                                           SettingsDialogEvents& events, QWidget& bar)
    : bar_(bar), window_(new QtSettingsDialogWindow(model, events)) {}

QtSettingsDialogView::~QtSettingsDialogView() {
    if (!window_) {
        return;
    }
    window_->detach();
    window_->hide();
    // The view may go inside one of the window's own handlers: delete it from the loop.
    window_->deleteLater();
}

void QtSettingsDialogView::setTopMost(bool on) {
    if (window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
        return;
    }
    // Changing a window flag re-creates the native window hidden; put it back.
    const bool visible = window_->isVisible();
    const QRect geometry = window_->geometry();
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window_->setGeometry(geometry);
    if (visible) {
        window_->show();
    }
}

void QtSettingsDialogView::show() {
    const QScreen* screen = bar_.screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        window_->centreOn(screen->geometry().center());
    }
    window_->show();
    window_->centreInFrame();
    window_->activateWindow();
    if (QWidget* first = window_->firstInTabOrder()) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void QtSettingsDialogView::bringToFront() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtSettingsDialogView::copyIconFromBar() {
    window_->setWindowIcon(bar_.windowIcon());
}

void QtSettingsDialogView::modelChanged() {
    window_->refresh();
}

void QtSettingsDialogView::close() {
    window_->detach();
    window_->hide();
}

QWidget* QtSettingsDialogView::widget() {
    return window_;
}

std::unique_ptr<SettingsDialogView>
QtSettingsDialogFactory::createSettingsDialog(const SettingsDialogModel& model,
                                              SettingsDialogEvents& events) {
    return std::make_unique<QtSettingsDialogView>(model, events, bar_);
}

} // namespace ticker
