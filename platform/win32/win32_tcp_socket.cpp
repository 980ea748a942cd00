#include "platform/win32/win32_tcp_socket.h"

#include "platform/win32/win32_message_window.h"

#include <cstring>
#include <memory>
#include <utility>

namespace ticker {

namespace {

constexpr int kReadPiece = 64 * 1024;

} // namespace

Win32TcpSocket::Win32TcpSocket()
    : GatedTcpSocket(win32RunSoon()), window_(Win32MessageWindow::instance()),
      self_(std::make_shared<Win32TcpSocket*>(this)) {
    WSADATA data;
    winsock_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Win32TcpSocket::~Win32TcpSocket() {
    dropConnection();
    if (winsock_) {
        ::WSACleanup();
    }
}

void Win32TcpSocket::close() {
    ++attempt_;
    addresses_.clear();
    dropConnection();
    forgetReceived();
}

void Win32TcpSocket::connect() {
    close();
    if (!winsock_ || remoteHost().empty() || !remotePortValid()) {
        return;
    }
    auto lookUp = std::make_unique<LookUp>(
        LookUp{remoteHost(), std::to_string(remotePort()), attempt_, self_, &window_});
    // On a thread of the process's pool: a thread started for each look-up was seen, under
    // Wine and a busy machine, not to begin for seconds when another had just ended.
    if (::TrySubmitThreadpoolCallback(&Win32TcpSocket::lookUpHost, lookUp.get(), nullptr)) {
        lookUp.release();
    }
    // Otherwise no thread for the look-up: this query fails, as an unknown host does.
}

void CALLBACK Win32TcpSocket::lookUpHost(PTP_CALLBACK_INSTANCE, void* context) {
    const std::unique_ptr<LookUp> lookUp(static_cast<LookUp*>(context));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::vector<Address> addresses;
    if (::getaddrinfo(lookUp->host.c_str(), lookUp->port.c_str(), &hints, &found) == 0) {
        for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
            if (a->ai_addrlen > 0 && a->ai_addrlen <= sizeof(sockaddr_storage)) {
                Address address;
                std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
                address.length = static_cast<int>(a->ai_addrlen);
                addresses.push_back(address);
            }
        }
        ::freeaddrinfo(found);
    }
    lookUp->window->post([attempt = lookUp->attempt, alive = lookUp->alive,
                          addresses = std::move(addresses)]() mutable {
        if (const std::shared_ptr<Win32TcpSocket*> socket = alive.lock()) {
            (*socket)->addressesFound(attempt, std::move(addresses));
        }
    });
}

void Win32TcpSocket::addressesFound(std::uint64_t attempt, std::vector<Address> addresses) {
    if (attempt != attempt_) {
        return; // closed, or connecting elsewhere, since
    }
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    connectNextAddress();
}

void Win32TcpSocket::connectNextAddress() {
    while (nextAddress_ < addresses_.size()) {
        const Address& address = addresses_[nextAddress_++];
        socket_ = ::socket(address.address.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (socket_ == INVALID_SOCKET) {
            continue;
        }
        // Not handed down to programs this one starts.
        ::SetHandleInformation(reinterpret_cast<HANDLE>(socket_), HANDLE_FLAG_INHERIT, 0);
        message_ =
            window_.addHandler([this](WPARAM socket, LPARAM event) { socketEvent(socket, event); });
        // Makes the socket non-blocking: the connect's outcome comes as FD_CONNECT.
        if (::WSAAsyncSelect(socket_, window_.hwnd(), message_, FD_CONNECT | FD_READ | FD_CLOSE) ==
                0 &&
            (::connect(socket_, reinterpret_cast<const sockaddr*>(&address.address),
                       address.length) == 0 ||
             ::WSAGetLastError() == WSAEWOULDBLOCK)) {
            return;
        }
        dropConnection();
    }
}

void Win32TcpSocket::socketEvent(WPARAM socket, LPARAM event) {
    if (static_cast<SOCKET>(socket) != socket_) {
        return;
    }
    const int error = WSAGETSELECTERROR(event);
    switch (WSAGETSELECTEVENT(event)) {
    case FD_CONNECT:
        if (error != 0) {
            // Refused or unreachable there: the next address, if any.
            dropConnection();
            connectNextAddress();
        }
        return;
    case FD_READ:
        dataArrived();
        return;
    case FD_CLOSE: {
        // The server has said all it will: take the rest in and close this side too, unless
        // the data-arrival handler has already closed it or connected anew.
        const SOCKET closing = socket_;
        dataArrived();
        if (socket_ == closing) {
            dropConnection();
        }
        return;
    }
    default:
        return;
    }
}

void Win32TcpSocket::dropConnection() {
    if (socket_ != INVALID_SOCKET) {
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    if (message_ != 0) {
        window_.removeHandler(message_);
        message_ = 0;
    }
}

void Win32TcpSocket::takeArrivedData() {
    if (socket_ == INVALID_SOCKET) {
        return;
    }
    char piece[kReadPiece];
    for (;;) {
        const int got = ::recv(socket_, piece, kReadPiece, 0);
        if (got <= 0) {
            return;
        }
        keepReceived(piece, static_cast<std::size_t>(got));
    }
}

} // namespace ticker
