#pragma once

#include "platform/handler_gate.h"
#include "platform/tcp_socket.h"

#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

/// The Daytime socket over QTcpSocket, on the thread that made it (the user-interface
/// thread). Received bytes are kept here until `getData` takes them, so a server that
/// closes right after its reply (the normal end of a Daytime answer) loses nothing.
/// Failures (refused, unreachable, unknown host, a port outside 0-65535, the server
/// going away) raise no event; the next `close` and `connect` start over.
/// The data-arrival handler passes the `HandlerGate`: data that arrives while another
/// handler runs (a download waits, a message box is open) is taken in and announced once,
/// with everything received meanwhile, after that handler has ended.
class QtTcpSocket : public TcpSocket, private GatedCaller {
  public:
    QtTcpSocket();

    /// Aborts any connection or pending connect and forgets unread data.
    void close() override;
    void setRemoteHost(const std::string& host) override;
    void setRemotePort(std::int32_t port) override;
    /// Drops whatever the socket held (as `close` does), then starts connecting.
    void connect() override;
    void onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) override;
    std::string getData() override;

  private:
    /// Moves what the socket received into `received_`.
    void takeArrivedData();
    void dataArrived();
    void retryKeptCall() override;
    void announceArrivedData();

    QTcpSocket socket_;
    std::string host_;
    std::int32_t port_ = 0;
    std::string received_;
    /// Bytes arrived that no data-arrival event has announced yet.
    bool unannounced_ = false;
    std::function<void(std::int32_t)> dataArrival_;
};

} // namespace ticker
