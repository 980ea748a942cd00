#include "platform/qt/qt_tcp_socket.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <utility>

namespace ticker {

QtTcpSocket::QtTcpSocket() {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { announceArrivedData(); });
    // Errors are not reported: a refused or dropped query is simply tried again later.
    // A server closing after its reply shows up here as RemoteHostClosedError, which is
    // the normal end of a Daytime answer; the reply itself is already kept.
}

void QtTcpSocket::close() {
    socket_.abort();
    received_.clear();
}

void QtTcpSocket::setRemoteHost(const std::string& host) {
    host_ = host;
}

void QtTcpSocket::setRemotePort(std::int32_t port) {
    port_ = port;
}

void QtTcpSocket::connect() {
    close();
    if (port_ < 0 || port_ > std::numeric_limits<quint16>::max()) {
        return;
    }
    socket_.connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void QtTcpSocket::onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) {
    dataArrival_ = std::move(handler);
}

std::string QtTcpSocket::getData() {
    takeArrivedData();
    return std::exchange(received_, std::string());
}

bool QtTcpSocket::takeArrivedData() {
    if (!socket_.isOpen()) {
        return false;
    }
    const QByteArray bytes = socket_.readAll();
    received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return !bytes.isEmpty();
}

void QtTcpSocket::announceArrivedData() {
    // Data that `getData` took already raises no second event.
    if (takeArrivedData() && dataArrival_) {
        const std::size_t waiting = received_.size();
        const std::size_t limit =
            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        // A copy: the handler may set a new handler while it runs.
        const auto handler = dataArrival_;
        handler(static_cast<std::int32_t>(waiting < limit ? waiting : limit));
    }
}

} // namespace ticker
