#pragma once

#include "platform/qt/qt_window_handle.h"
#include "platform/settings_dialog.h"

#include <QKeyEvent>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace ticker {

class SettingsDialogModel;

/// The character codes a key press types, as the settings dialog's key filter
/// (`SettingsDialogEvents::keyPress`) gets them, in order:
/// printable characters as their code in the locale's code page ('?' for one the code page cannot
/// hold), Backspace 8, Enter 13, Escape 27, Ctrl+A to Ctrl+Z 1 to 26 (Ctrl+C 3, Ctrl+V 22, Ctrl+X
/// 24), Ctrl+Backspace 127, Ctrl+Enter 10. Empty for a key that types no character: Tab, the
/// arrows, Home, End, Delete, Insert, function keys, and any key with Alt or Meta held (menu
/// mnemonics).
std::vector<std::int16_t> typedCharacterCodes(const QKeyEvent& event);

class QtSettingsDialogWindow;

/// The settings dialog on screen: a top-level window with a fixed single border and
/// a close box only, showing the dialog's model as real Qt controls and reporting
/// what the user does with them. The model is the truth: a check box shows the
/// model's state and changes only through `modelChanged`; every character typed
/// into a text box passes the program's key filter first, and every paste or drop
/// its paste check.
///
/// The view owns its window; destroying the view closes the window and deletes it
/// from the event loop, so the program may destroy the view inside one of the
/// window's own event handlers (OK, the close box).
class QtSettingsDialogView final : public SettingsDialogView, public QtWindowHandle {
  public:
    /// A hidden window showing `model`, reporting to `events`; both outlive the view.
    /// `bar` is the ticker's window, whose icon the dialog takes.
    QtSettingsDialogView(const SettingsDialogModel& model, SettingsDialogEvents& events,
                         QWidget& bar);
    ~QtSettingsDialogView() override;

    /// Restacks the window with or without `Qt::WindowStaysOnTopHint`, keeping its
    /// place and visibility.
    void setTopMost(bool on) override;
    /// Shows the window centred on the bar's screen and puts the focus on the control
    /// first in tab order.
    void show() override;
    void bringToFront() override;
    void copyIconFromBar() override;
    void modelChanged() override;
    /// Hides the window without reporting `closedByUser`.
    void close() override;

    QWidget* widget() override;

  private:
    QWidget& bar_;
    QPointer<QtSettingsDialogWindow> window_;
};

/// Makes `QtSettingsDialogView`s that take their icon from the ticker's window.
class QtSettingsDialogFactory final : public SettingsDialogFactory {
  public:
    explicit QtSettingsDialogFactory(QWidget& bar) : bar_(bar) {}
    std::unique_ptr<SettingsDialogView> createSettingsDialog(const SettingsDialogModel& model,
                                                             SettingsDialogEvents& events) override;

  private:
    QWidget& bar_;
};

} // namespace ticker
