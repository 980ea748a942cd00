#include "platform/qt/qt_tcp_socket.h"

#include "platform/qt/qt_run_soon.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>

namespace ticker {

QtTcpSocket::QtTcpSocket() : GatedTcpSocket(qtRunSoon()) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { dataArrived(); });
    // Errors are not reported: a refused or dropped query is simply tried again later.
    // A server closing after its reply shows up here as RemoteHostClosedError, which is
    // the normal end of a Daytime answer; the reply itself is already kept.
    // The time server is asked directly: a web proxy that the desktop names carries no
    // Daytime query (it would be asked to tunnel port 13, which proxies refuse).
    socket_.setProxy(QNetworkProxy::NoProxy);
}

void QtTcpSocket::close() {
    socket_.abort();
    forgetReceived();
}

void QtTcpSocket::connect() {
    close();
    if (!remotePortValid()) {
        return;
    }
    socket_.connectToHost(QString::fromStdString(remoteHost()), static_cast<quint16>(remotePort()));
}

void QtTcpSocket::takeArrivedData() {
    if (!socket_.isOpen()) {
        return;
    }
    const QByteArray bytes = socket_.readAll();
    keepReceived(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace ticker
