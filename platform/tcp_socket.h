#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

/// A TCP client socket with an asynchronous connect, as the Daytime query uses it.
class TcpSocket {
  public:
    virtual ~TcpSocket() = default;
    TcpSocket() = default;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /// Drops any open or pending connection and any unread data. Harmless when idle.
    virtual void close() = 0;
    virtual void setRemoteHost(const std::string& host) = 0;
    virtual void setRemotePort(std::int32_t port) = 0;
    /// Starts connecting to the remote host and port; returns at once. A failure
    /// to connect raises no event.
    virtual void connect() = 0;
    /// Runs on the user-interface thread whenever received data waits to be read,
    /// with the number of bytes waiting.
    virtual void onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) = 0;
    /// All data received and not yet read, one character per byte.
    virtual std::string getData() = 0;
};

} // namespace ticker
