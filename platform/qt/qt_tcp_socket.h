#pragma once

#include "platform/gated_tcp_socket.h"

#include <QTcpSocket>

namespace ticker {

/// The Daytime socket (`TcpSocket`) over QTcpSocket, on the thread that made it (the
/// user-interface thread). A server's close after its reply comes from Qt as an error, the
/// remote host closing; it is the normal end of a Daytime answer, and the reply is kept. It
/// connects directly, whatever proxy the desktop names for the web.
class QtTcpSocket : public GatedTcpSocket {
  public:
    QtTcpSocket();

    /// Aborts any connection or pending connect and forgets unread data.
    void close() override;
    /// Drops whatever the socket held (as `close` does), then starts connecting.
    void connect() override;

  private:
    void takeArrivedData() override;

    QTcpSocket socket_;
};

} // namespace ticker
