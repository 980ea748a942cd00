#pragma once

#include "platform/handler_gate.h"
#include "platform/tcp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ticker {

class Win32MessageWindow;

/// The Daytime socket over Winsock, made and used on the user-interface thread. Its events
/// (connected, data, closed) come as messages to that thread's message window
/// (WSAAsyncSelect); the host name is looked up on a worker thread (getaddrinfo), whose
/// answer is posted back; a `close` or a new `connect` while a look-up runs drops its answer.
/// The addresses found are tried in turn until one connects.
/// Received bytes are kept here until `getData` takes them, so a server that closes right
/// after its reply (the normal end of a Daytime answer) loses nothing; on the server's close
/// the socket closes its side in turn. Failures (refused, unreachable, unknown host, a port
/// outside 0-65535, the server going away) raise no event; the next `close` and `connect`
/// start over.
/// The data-arrival handler passes the `HandlerGate`: data that arrives while another
/// handler runs (a download waits, a message box is open) is taken in and announced once,
/// with everything received meanwhile, after that handler has ended.
class Win32TcpSocket : public TcpSocket, private GatedCaller {
  public:
    Win32TcpSocket();
    ~Win32TcpSocket() override;

    /// Closes any connection, drops a pending look-up or connect and forgets unread data.
    void close() override;
    void setRemoteHost(const std::string& host) override;
    void setRemotePort(std::int32_t port) override;
    /// Drops whatever the socket held (as `close` does), then starts looking up the host.
    void connect() override;
    void onDataArrival(std::function<void(std::int32_t bytesTotal)> handler) override;
    std::string getData() override;

  private:
    struct Address {
        sockaddr_storage address{};
        int length = 0;
    };

    /// The look-up of attempt `attempt` came back with `addresses`.
    void addressesFound(std::uint64_t attempt, std::vector<Address> addresses);
    /// Connects to the next address found; nothing when none is left.
    void connectNextAddress();
    void socketEvent(WPARAM socket, LPARAM event);
    /// Closes the connection or connect under way, if any; keeps the data received.
    void dropConnection();
    /// Moves what the system received into `received_`; true when the peer has closed.
    bool takeArrivedData();
    void dataArrived();
    void retryKeptCall() override;
    void announceArrivedData();

    Win32MessageWindow& window_;
    bool winsock_ = false;
    std::string host_;
    std::int32_t port_ = 0;
    /// Counts `connect` and `close` calls: an answer of an earlier look-up is dropped.
    std::uint64_t attempt_ = 0;
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    SOCKET socket_ = INVALID_SOCKET;
    /// The window message of the connection's events; 0 without one.
    UINT message_ = 0;
    std::string received_;
    /// Bytes arrived that no data-arrival event has announced yet.
    bool unannounced_ = false;
    std::function<void(std::int32_t)> dataArrival_;
    /// Shared with the look-ups under way: their answers find nobody once the socket is gone.
    std::shared_ptr<Win32TcpSocket*> self_;
};

} // namespace ticker
