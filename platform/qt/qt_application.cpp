/*
 * Starts the ticker under Qt. `runTickerApplication` sets the C locale around the making of the
 * `QApplication`, builds one object per platform service, bundles them by reference into a
 * `Platform`, hands that to the main form and runs Qt's event loop. The settings dialog is a plain
 * widget view: `MinimalSettingsDialogView` builds one widget per control of the
 * `SettingsDialogModel` and redraws them all from the model on `modelChanged`. Its
 * `MinimalSettingsWindow` filters the controls' events and reports clicks, keys, pastes and
 * closing to `SettingsDialogEvents`.
 */
#include "platform/qt/qt_application.h"

#include "app/frm_main.h"
#include "platform/platform.h"
#include "platform/qt/curl_http_fetch.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "platform/qt/qt_window_handle.h"
#include "platform/qt/sdl_sound_library.h"
#include "platform/qt/xdg_logon_registry.h"
#include "platform/qt/xdg_shell.h"
#include "platform/settings_dialog.h"
#include "settings/settings_dialog_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>

namespace ticker {

namespace {

// --- Minimal settings dialog ------------------------------------------------------------------
// `MinimalSettingsDialogFactory` shows the settings dialog's model as plain Qt widgets so that
// the program is whole; the settings dialog's own Qt view replaces it.

QColor qColour(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// Converts twips to whole pixels at 15 twips each, rounding half away from zero. For example, 4500
// gives 300, and 22.5 gives 1.5, which rounds to 2.
int pixels(double twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// The model keeps its text in the local 8-bit encoding.
QString decode(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// The dialog's window: reports the close box, and the label clicks, key presses
/// and pastes of its controls.
class MinimalSettingsWindow final : public QWidget {
  public:
    explicit MinimalSettingsWindow(SettingsDialogEvents& events)
        : QWidget(nullptr, Qt::Dialog), events_(&events) {}
    /// The view is closing the window: no report.
    void closeQuietly() {
        // Set before `close()` so that `closeEvent` sees it and does not report the close.
        quiet_ = true;
        close();
    }
    // Indexed like the model's controls and filled by the view's constructor. `eventFilter` finds
    // a watched object's index here, so an object missing from it is never reported.
    std::array<QWidget*, dlg::kCount> controls{};

  protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (!quiet_) {
            quiet_ = true;
            events_->closedByUser(); // the view goes now; the window with it, later
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto it = std::find(controls.begin(), controls.end(), watched);
        if (it == controls.end()) {
            return false;
        }
        const auto index = static_cast<std::size_t>(it - controls.begin());
        if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(*it)) {
            events_->labelClicked(index);
            return true;
        }
        if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(*it)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Both paste keys are caught before the edit acts on them. The clipboard text goes to
            // the events in the local 8-bit encoding, and the paste is swallowed when
            // `acceptPaste` returns false.
            if (key->matches(QKeySequence::Paste) ||
                (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier)) {
                const QString text = QGuiApplication::clipboard()->text();
                return !events_->acceptPaste(index, text.toLocal8Bit().toStdString());
            }
            const QString text = key->text();
            // Only a single ASCII printable character or a backspace is passed on. The key still
            // reaches the edit unless `keyAscii` is 0 after `keyPress` returns.
            if (text.size() == 1 && text.at(0).unicode() < 0x80 &&
                (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b'))) {
                std::int16_t keyAscii = static_cast<std::int16_t>(text.at(0).unicode());
                events_->keyPress(index, keyAscii);
                return keyAscii == 0;
            }
        }
        return false;
    }

  private:
    SettingsDialogEvents* events_;
    bool quiet_ = false;
};

class MinimalSettingsDialogView final : public SettingsDialogView, public QtWindowHandle {
  public:
    // The window has no parent, so it is a top-level dialog. Each control is parented to it, dies
    // with it and has its events filtered by it. `modelChanged` then gives the controls their
    // first text, places and colours.
    MinimalSettingsDialogView(const SettingsDialogModel& model, SettingsDialogEvents& events,
                              QWidget& bar)
        : model_(model), bar_(bar), window_(new MinimalSettingsWindow(events)) {
        window_->setFixedSize(pixels(kDialogInnerWidth), pixels(kDialogInnerHeight));
        for (std::size_t i = 0; i < dlg::kCount; ++i) {
            window_->controls[i] = makeControl(i, events);
            window_->controls[i]->installEventFilter(window_);
        }
        modelChanged();
    }
    // `window_` is null once Qt has deleted the window. `deleteLater` is used rather than delete
    // because the view may be destroyed from inside the window's own `closeEvent` (through
    // `closedByUser`) while that event is still being handled.
    ~MinimalSettingsDialogView() override {
        if (window_) {
            window_->closeQuietly();
            window_->deleteLater();
        }
    }

    void setTopMost(bool on) override {
        // Changing a window flag hides a visible window in Qt, so a window that was showing is
        // shown again.
        const bool visible = window_->isVisible();
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible) {
            window_->show();
        }
    }
    void show() override {
        // Centres the window on the primary screen's available area. Focus then goes to the
        // control with the lowest non-negative tab index: with indices 3, -1 and 1 it goes to the
        // third control.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
        window_->show();
        QWidget* first = nullptr;
        int firstTab = -1;
        for (std::size_t i = 0; i < dlg::kCount; ++i) {
            const int tab = model_.controls[i].tabIndex;
            if (tab >= 0 && (firstTab < 0 || tab < firstTab)) {
                firstTab = tab;
                first = window_->controls[i];
            }
        }
        if (first) {
            first->setFocus();
        }
    }
    void bringToFront() override {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    void copyIconFromBar() override { window_->setWindowIcon(bar_.windowIcon()); }
    void modelChanged() override {
        window_->setWindowTitle(decode(model_.caption));
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, qColour(model_.background));
        window_->setPalette(palette);
        window_->setAutoFillBackground(true);
        for (std::size_t i = 0; i < dlg::kCount; ++i) {
            show(model_.controls[i], window_->controls[i]);
        }
    }
    void close() override { window_->closeQuietly(); }
    QWidget* widget() override { return window_; }

  private:
    // A label, or any kind not listed, becomes a word-wrapping `QLabel`. The connections capture
    // `events` by reference, so it must outlive the controls.
    QWidget* makeControl(std::size_t index, SettingsDialogEvents& events) {
        const DialogControl& c = model_.controls[index];
        switch (c.kind) {
        case DialogControlKind::CheckBox: {
            auto* box = new QCheckBox(window_);
            QObject::connect(box, &QCheckBox::clicked,
                             [&events, index] { events.checkClicked(index); });
            return box;
        }
        case DialogControlKind::TextBox: {
            auto* edit = new QLineEdit(window_);
            // No context menu, so a paste can only come through the keys that `eventFilter` checks
            // with `acceptPaste`.
            edit->setContextMenuPolicy(Qt::NoContextMenu);
            if (c.maxLength > 0) {
                edit->setMaxLength(c.maxLength);
            }
            // `textEdited` fires only for the user's edits, not for `setText`, so redrawing from
            // the model does not report back.
            QObject::connect(edit, &QLineEdit::textEdited, [&events, index](const QString& t) {
                events.textEdited(index, t.toLocal8Bit().toStdString());
            });
            return edit;
        }
        case DialogControlKind::Button: {
            auto* button = new QPushButton(window_);
            QObject::connect(button, &QPushButton::clicked,
                             [&events, index] { events.buttonClicked(index); });
            return button;
        }
        case DialogControlKind::Label:
            break;
        }
        auto* label = new QLabel(window_);
        label->setWordWrap(true);
        return label;
    }

    void show(const DialogControl& c, QWidget* w) {
        // Places and sizes are in twips in the model. The font is made at the widget's own
        // resolution so that it keeps the layout's 96 dpi size.
        w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        w->setFont(makeFont(c.font, fontDpiOf(*w)));
        w->setFocusPolicy(c.tabIndex >= 0 ? Qt::StrongFocus : Qt::NoFocus);
        if (c.handPointer) {
            w->setCursor(Qt::PointingHandCursor);
        }
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, qColour(c.fore));
        palette.setColor(QPalette::Window, qColour(c.back));
        w->setPalette(palette);
        const QString text = decode(c.text);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setAutoFillBackground(!c.transparent);
            label->setAlignment(c.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
            label->setText(text);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setAutoFillBackground(true);
            box->setChecked(c.checked);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Set only when the text differs, because `setText` moves the cursor to the end. That
            // would disturb an edit whose own typing is coming back from the model.
            if (edit->text() != text) {
                edit->setText(text);
            }
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            button->setText(text);
        }
    }

    // Read on every `modelChanged`, so the model must outlive the view.
    const SettingsDialogModel& model_;
    QWidget& bar_;
    QPointer<MinimalSettingsWindow> window_;
};

/// Makes `MinimalSettingsDialogView`s; the settings dialog's own Qt view replaces it.
class MinimalSettingsDialogFactory final : public SettingsDialogFactory {
  public:
    explicit MinimalSettingsDialogFactory(QWidget& bar) : bar_(bar) {}
    std::unique_ptr<SettingsDialogView>
    createSettingsDialog(const SettingsDialogModel& model, SettingsDialogEvents& events) override {
        return std::make_unique<MinimalSettingsDialogView>(model, events, bar_);
    }

  private:
    QWidget& bar_;
};

} // namespace

int runTickerApplication(int argc, char** argv, const TickerConfig& config) {
    // Capitals are made by the C library in the user's locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    // Qt sets the whole locale from the environment again; numbers in the settings
    // file and on the wire are written with a point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    // With this off, closing windows never ends the event loop by itself.
    application.setQuitOnLastWindowClosed(false);
    installFontSubstitutions();

    // The objects are destroyed in reverse order, so `dialogs`, which refers to `bar`, goes before
    // it, and `form`, which uses `platform`, goes first of all.
    QtAppServices app;
    QtTimerFactory timers;
    QtTcpSocket socket;
    CurlHttpFetch http;
    SdlSoundLibrary sound;
    QtMessageBox messages;
    QtTextMeasurer text;
    XdgLogonRegistry registry;
    XdgShell shell;
    QtBarWindow bar;
    MinimalSettingsDialogFactory dialogs(bar);
    Platform platform{app,  timers,   socket, http, sound,  messages,
                      text, registry, shell,  bar,  dialogs};

    FrmMain form(platform, config);
    // The bar is tied to the form's model before `Form_Load`. `exec` then runs until Qt's loop
    // quits.
    bar.attach(form.model(), form);
    form.Form_Load();
    return QApplication::exec();
}

} // namespace ticker
