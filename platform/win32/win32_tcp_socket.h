#pragma once

#include "platform/gated_tcp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ticker {

class Win32MessageWindow;

/// The Daytime socket (`TcpSocket`) over Winsock, made and used on the user-interface
/// thread. Its events (connected, data, closed) come as messages to that thread's message
/// window (WSAAsyncSelect); the host name is looked up (getaddrinfo) on a thread of the
/// process's pool, whose answer is posted back; a `close`, a new `connect` or the socket's end
/// while a look-up runs drops its answer, and no connection is made. The addresses found are
/// tried in turn until one connects. On the server's close the socket closes its side in turn.
class Win32TcpSocket : public GatedTcpSocket {
  public:
    Win32TcpSocket();
    ~Win32TcpSocket() override;

    /// Closes any connection, drops a pending look-up or connect and forgets unread data.
    void close() override;
    /// Drops whatever the socket held (as `close` does), then starts looking up the host.
    void connect() override;

  private:
    struct Address {
        sockaddr_storage address{};
        int length = 0;
    };

    /// A look-up of the host for attempt `attempt`, handed to a thread of the pool.
    struct LookUp {
        std::string host;
        std::string port;
        std::uint64_t attempt = 0;
        std::weak_ptr<Win32TcpSocket*> alive;
        Win32MessageWindow* window = nullptr;
    };
    /// Looks the host up (getaddrinfo) and posts the addresses found, none when it fails, back
    /// to the user-interface thread. A thread of the pool; takes `context`, a `LookUp`.
    static void CALLBACK lookUpHost(PTP_CALLBACK_INSTANCE instance, void* context);
    /// The look-up of attempt `attempt` came back with `addresses`.
    void addressesFound(std::uint64_t attempt, std::vector<Address> addresses);
    /// Connects to the next address found; nothing when none is left.
    void connectNextAddress();
    void socketEvent(WPARAM socket, LPARAM event);
    /// Closes the connection or connect under way, if any; keeps the data received.
    void dropConnection();
    void takeArrivedData() override;

    Win32MessageWindow& window_;
    bool winsock_ = false;
    /// Counts `connect` and `close` calls: an answer of an earlier look-up is dropped.
    std::uint64_t attempt_ = 0;
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    SOCKET socket_ = INVALID_SOCKET;
    /// The window message of the connection's events; 0 without one.
    UINT message_ = 0;
    /// Shared with the look-ups under way: their answers find nobody once the socket is gone.
    std::shared_ptr<Win32TcpSocket*> self_;
};

} // namespace ticker
