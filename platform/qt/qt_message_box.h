#pragma once

#include "platform/message_box.h"
#include "platform/qt/qt_window_handle.h"

#include <QMessageBox>
#include <QString>

namespace ticker {

/// What a message box shows, turned from the program's terms into Qt's.
struct MessageBoxLook {
    QString text;  ///< decoded from the locale's encoding, CR LF as line breaks
    QString title; ///< the application's title when none was given
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

/// The look of a box of `style` (0: OK only; 16, 32, 48, 64: the stop, question,
/// exclamation and information icons; every box has the OK button only).
MessageBoxLook messageBoxLook(const std::string& text, const std::string& title,
                              std::int32_t style);

/// Modal `QMessageBox`es. While one is open, the program's timer handlers wait
/// (`HandlerGate`) and the application's other windows take no input.
class QtMessageBox : public MessageBox {
  public:
    void show(const std::string& text, const std::string& title, std::int32_t style,
              WindowBase* parent) override;
};

} // namespace ticker
