#include "platform/qt/xdg_shell.h"

#include "platform/web_address.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ticker {

namespace {

/// The target as a program argument. A web address goes escaped, by the rule both platforms
/// share; other text is handed over as it is, with bytes that are not UTF-8 (a name in a
/// single-byte code page), which could not pass unchanged, percent-encoded.
QString argumentFor(const std::string& target) {
    if (isWebAddress(target)) {
        return QString::fromUtf8(escapedWebAddress(target));
    }
    const QByteArray bytes = QByteArray::fromStdString(target);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes) {
        return text;
    }
    QString encoded;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            encoded += QLatin1Char(c);
        } else {
            encoded += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return encoded;
}

} // namespace

void XdgShell::open(const std::string& target) {
    // The outcome is not reported: a missing xdg-open or browser leaves nothing to do.
    QProcess::startDetached(QStringLiteral("xdg-open"), {argumentFor(target)});
}

} // namespace ticker
