#include "platform/qt/qt_tcp_socket.h"

#include "platform/qt/qt_run_soon.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <utility>

namespace ticker {

QtTcpSocket::QtTcpSocket() : GatedCaller(qtRunSoon()) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { dataArrived(); });
    // Errors are not reported: a refused or dropped query is simply tried again later.
    // A server closing after its reply shows up here as RemoteHostClosedError, which is
    // the normal end of a Daytime answer; the reply itself is already kept.
}

void QtTcpSocket::close() {
    socket_.abort();
    received_.clear();
    unannounced_ = false;
    dropKeptCall();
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
    unannounced_ = false;
    return std::exchange(received_, std::string());
}

void QtTcpSocket::takeArrivedData() {
    if (!socket_.isOpen()) {
        return;
    }
    const QByteArray bytes = socket_.readAll();
    if (!bytes.isEmpty()) {
        received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        unannounced_ = true;
    }
}

void QtTcpSocket::dataArrived() {
    // Taken in at once even when the handler must wait: a server that closes right after
    // its answer leaves nothing to read later.
    takeArrivedData();
    if (unannounced_ && mayCall()) {
        announceArrivedData();
    }
}

void QtTcpSocket::retryKeptCall() {
    if (mayCall()) {
        announceArrivedData();
    }
}

void QtTcpSocket::announceArrivedData() {
    takeArrivedData();
    // Data that `getData` took already raises no second event.
    if (!unannounced_ || !dataArrival_) {
        return;
    }
    unannounced_ = false;
    const std::size_t waiting = received_.size();
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    runGated(dataArrival_, static_cast<std::int32_t>(waiting < limit ? waiting : limit));
}

} // namespace ticker
