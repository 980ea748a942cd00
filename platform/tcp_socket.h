#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

/// A TCP client socket with an asynchronous connect, as the Daytime query uses it, on the
/// user-interface thread. Received bytes are kept here until `getData` takes them, so a
/// server that closes right after its reply (the normal end of a Daytime answer) loses
/// nothing. Failures (refused, unreachable, unknown host, a port outside 0-65535, the server
/// going away) raise no event; the next `close` and `connect` start over. The data-arrival
/// handler passes the `HandlerGate`: data that arrives while another handler runs is taken in
/// and announced once, with everything received meanwhile, after that handler has ended.
class TcpSocket {
  public:
    virtual ~TcpSocket() = default;
    TcpSocket() = default;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /// Drops any open or pending connection (a name's look-up included), any unread data and
    /// an announcement waiting at the gate. Harmless when idle.
    virtual void close() = 0;
    virtual void setRemoteHost(const std::string& host) = 0;
    virtual void setRemotePort(std::int32_t port) = 0;
    /// Drops whatever the socket held (as `close` does), then starts connecting to the remote
    /// host and port; returns at once. A failure to connect raises no event.
    virtual void connect() = 0;
    /// Runs on the user-interface thread whenever received data waits to be read,
    /// with the number of bytes waiting.
    virtual void onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) = 0;
    /// All data received and not yet read, one character per byte.
    virtual std::string getData() = 0;
};

} // namespace ticker
