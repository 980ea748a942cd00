#pragma once

#include "platform/handler_gate.h"
#include "platform/tcp_socket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

/// What every platform's `TcpSocket` shares: the remote host and port, the bytes received
/// and not yet read, and their announcement to the data-arrival handler through the
/// `HandlerGate`. A platform's socket gives the connection itself: its `close` and `connect`
/// (each beginning with `forgetReceived`), and `takeArrivedData`.
class GatedTcpSocket : public TcpSocket, private GatedCaller {
  public:
    void setRemoteHost(const std::string& host) override { host_ = host; }
    void setRemotePort(std::int32_t port) override { port_ = port; }
    void onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) override {
        dataArrival_ = std::move(handler);
    }
    std::string getData() override;

  protected:
    explicit GatedTcpSocket(RunSoon runSoon);

    const std::string& remoteHost() const { return host_; }
    std::int32_t remotePort() const { return port_; }
    /// The remote port is one a connection can be made to (0-65535): others are not wrapped
    /// onto a port that is.
    bool remotePortValid() const { return port_ >= 0 && port_ <= 65535; }

    /// Data has arrived: takes it in at once, even when the handler must wait (a server that
    /// closes right after its answer leaves nothing to read later), and announces it now or,
    /// when the gate is closed, once after it opens.
    void dataArrived();
    /// Keeps `size` bytes received, for `getData` and the next announcement.
    void keepReceived(const char* bytes, std::size_t size);
    /// Forgets the data received and an announcement waiting at the gate (a close).
    void forgetReceived();

  private:
    /// Moves what the system has received for the connection, if any, into `keepReceived`.
    virtual void takeArrivedData() = 0;
    void retryKeptCall() override;
    void announceArrivedData();

    std::string host_;
    std::int32_t port_ = 0;
    std::string received_;
    /// Bytes arrived that no data-arrival event has announced yet.
    bool unannounced_ = false;
    std::function<void(std::int32_t)> dataArrival_;
};

} // namespace ticker
