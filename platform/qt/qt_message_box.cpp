/*
 * Shows the program's message boxes as modal Qt boxes. `messageBoxLook` turns the text, title and
 * style into Qt's terms, and `show` builds an OK-only box from that look, parents it to the
 * caller's Qt window when there is one, and waits in `exec` while the handler gate is held.
 */
#include "platform/qt/qt_message_box.h"
#include "platform/product.h"
#include "platform/qt/qt_conversions.h"

#include "platform/handler_gate.h"
#include "platform/qt/qt_window_handle.h"
#include "platform/window.h"

namespace ticker {

namespace {

constexpr std::int32_t kIconMask = 0x70;

QMessageBox::Icon iconOf(std::int32_t style) {
    // The mask drops every style bit except those of 16, 32 and 64, so a style of 33 masks to 32
    // and gets the question icon.
    switch (style & kIconMask) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case mb_style::Exclamation:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

/// A message with CR LF line ends, as Qt shows it.
QString decode(const std::string& bytes) {
    QString text = qText(bytes);
    // Only CR LF pairs are folded; a lone CR stays as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

MessageBoxLook messageBoxLook(const std::string& text, const std::string& title,
                              std::int32_t style) {
    MessageBoxLook look;
    look.text = decode(text);
    look.title = title.empty() ? qText(kAppTitle) : qText(title);
    look.icon = iconOf(style);
    return look;
}

void QtMessageBox::show(const std::string& text, const std::string& title, std::int32_t style,
                        WindowBase* parent) {
    const MessageBoxLook look = messageBoxLook(text, title, style);
    QWidget* owner = nullptr;
    // A null parent, or one that is not a Qt window, leaves the box without an owner.
    if (auto* handle = dynamic_cast<QtWindowHandle*>(parent)) {
        owner = handle->widget();
    }
    QMessageBox box(look.icon, look.title, look.text, QMessageBox::Ok, owner);
    // Plain text keeps any markup-like characters in the message as they were typed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (!owner) {
        // The bar stays on top of everything; a box of its own must not hide behind it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // The hold lasts until `show` returns, so the program's handlers wait for the box to close.
    const HandlerGate::Hold hold;
    box.exec();
}

} // namespace ticker
