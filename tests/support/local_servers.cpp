#include "tests/support/local_servers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <stdexcept>
#include <tuple>

#ifdef TICKER_TEST_TLS
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#endif

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ticker::test {

namespace {

using namespace std::chrono_literals;

// An answer gives up once the head read so far is larger than this and still has no blank line.
constexpr std::size_t kMaxRequestHead = 64 * 1024;
// Total time for a request head to arrive, and for a TLS handshake to complete.
constexpr std::chrono::milliseconds kRequestTimeout = 5s;
/// How long a finished connection waits for its peer to read the last bytes and close.
constexpr std::chrono::milliseconds kLingerTimeout = 5s;

// --- the system's sockets: Winsock on Windows, BSD sockets elsewhere ---------------------------

#ifdef _WIN32

using PollEntry = WSAPOLLFD;
constexpr int kShutBoth = SD_BOTH;
constexpr int kShutSend = SD_SEND;
// Windows has no send flag against SIGPIPE, so sends pass no flags.
constexpr int kSendFlags = 0;

/// Winsock, started once for the process and left running.
void startSockets() {
    // A function-local static runs WSAStartup once, even across threads. A failure is remembered,
    // so every later call throws as well.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("cannot start Winsock");
    }
}

/// Keeps `socket` out of the child processes the tests start.
SocketHandle notInherited(SOCKET socket) {
    // An invalid socket is passed back unchanged, so the caller can test it with validSocket.
    if (socket != INVALID_SOCKET) {
        ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    }
    return socket;
}

bool validSocket(SocketHandle socket) {
    return socket != INVALID_SOCKET;
}

// Winsock is started before every socket is made, so no caller has to start it first.
SocketHandle newTcpSocket() {
    startSockets();
    return notInherited(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

SocketHandle acceptConnection(SocketHandle listener) {
    return notInherited(::accept(listener, nullptr, nullptr));
}

void closeSocket(SocketHandle socket) {
    ::closesocket(socket);
}

int pollSockets(PollEntry* entries, unsigned count, int timeoutMs) {
    return ::WSAPoll(entries, count, timeoutMs);
}

bool interrupted() {
    return ::WSAGetLastError() == WSAEINTR;
}

bool wouldBlock() {
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
}

#else

using PollEntry = pollfd;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kShutSend = SHUT_WR;
// A send to a peer that has closed then returns an error instead of raising SIGPIPE, which would
// end the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;

bool validSocket(SocketHandle socket) {
    return socket >= 0;
}

SocketHandle newTcpSocket() {
    // SOCK_CLOEXEC keeps the socket out of child processes, as notInherited does on Windows.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

SocketHandle acceptConnection(SocketHandle listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void closeSocket(SocketHandle socket) {
    ::close(socket);
}

int pollSockets(PollEntry* entries, unsigned count, int timeoutMs) {
    return ::poll(entries, count, timeoutMs);
}

bool interrupted() {
    return errno == EINTR;
}

bool wouldBlock() {
    return errno == EAGAIN;
}

#endif

/// Reads into `buffer`: the bytes read, 0 when the peer closed, below 0 on an error.
long long receive(SocketHandle socket, char* buffer, std::size_t size) {
    // The size is cast to int. Every caller here passes a buffer of at most 16 KiB.
    return ::recv(socket, buffer, static_cast<int>(size), 0);
}

long long transmit(SocketHandle socket, const char* bytes, std::size_t size) {
    // Each send is capped at 1 GiB so that the int cast cannot overflow. Callers loop on partial
    // sends.
    const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
    return ::send(socket, bytes, static_cast<int>(piece), kSendFlags);
}

/// A socket bound to 127.0.0.1 on a port of the system's choice.
SocketHandle boundLoopbackSocket(std::uint16_t& port) {
    const SocketHandle fd = newTcpSocket();
    if (!validSocket(fd)) {
        throw std::runtime_error("cannot make a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port. getsockname then reads back the port it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closeSocket(fd);
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

/// The two ends of the wake channel: what is written to the second can be polled for on the
/// first.
std::pair<SocketHandle, SocketHandle> wakeChannel() {
#ifdef _WIN32
    // WSAPoll only watches sockets, so on Windows the wake channel is a connected loopback TCP
    // pair. The writer connects to a temporary listener with a backlog of 1, and the accepted end
    // becomes the reader.
    std::uint16_t port = 0;
    const SocketHandle listener = boundLoopbackSocket(port);
    const SocketHandle writer = newTcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    SocketHandle reader = INVALID_SOCKET;
    if (::listen(listener, 1) == 0 && validSocket(writer) &&
        ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        reader = acceptConnection(listener);
    }
    // The listener is closed whether or not the pair connected. Only the reader and the writer
    // remain.
    closeSocket(listener);
    if (!validSocket(reader)) {
        if (validSocket(writer)) {
            closeSocket(writer);
        }
        throw std::runtime_error("cannot connect two sockets on 127.0.0.1");
    }
    return {reader, writer};
#else
    // Elsewhere a pipe serves, with O_CLOEXEC to keep it out of child processes.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    return {ends[0], ends[1]};
#endif
}

// The byte is never read back, so the read end stays readable. After one wake, every later
// pollWithWake on any thread returns -1 at once.
void wake(SocketHandle writer) {
    const char byte = 1;
#ifdef _WIN32
    ::send(writer, &byte, 1, 0);
#else
    [[maybe_unused]] const auto written = ::write(writer, &byte, 1);
#endif
}

/// Polls `fd` for `events` (reading, unless told otherwise) and the wake channel; the events
/// of `fd`, 0 on time-out, -1 when the server stops.
int pollWithWake(SocketHandle fd, SocketHandle wakeRead, std::chrono::milliseconds timeout,
                 short events = POLLIN) {
    PollEntry fds[2] = {};
    fds[0].fd = fd;
    fds[0].events = events;
    fds[1].fd = wakeRead;
    fds[1].events = POLLIN;
    for (;;) {
        // The timeout is cast to int milliseconds. The longest wait used, 1h, is 3,600,000 ms and
        // fits.
        const int n = pollSockets(fds, 2, static_cast<int>(timeout.count()));
        if (n < 0 && interrupted()) {
            continue;
        }
        // A time-out returns 0, and so does any poll error other than an interruption.
        if (n <= 0) {
            return 0;
        }
        // The wake wins when both entries are ready, so a stopping server ends the wait even if
        // data is waiting.
        if (fds[1].revents != 0) {
            return -1;
        }
        // This may be POLLHUP or POLLERR without POLLIN. Callers treat any positive value as ready
        // and learn the rest from recv.
        return fds[0].revents;
    }
}

// Any status code without a known phrase is sent with the phrase "Status", so a reply can carry
// any code.
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs from both ends. For example " a b\t" gives "a b", and text that is all
// blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The request line must hold at least two spaces; the method is before the first and the target
// between the two, and the version is not checked. Header names are lower-cased, a later duplicate
// replaces an earlier one, and lines with no colon, such as the final empty line, are skipped.
std::optional<HttpRequest> parseRequestHead(const std::string& head) {
    HttpRequest request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    // For example "GET /" has one space and yields nullopt, so answer closes the connection
    // without a reply.
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
        return std::nullopt;
    }
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers[lowerCase(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
        }
    }
    return request;
}

#ifdef TICKER_TEST_TLS
// Adapts an OpenSSL free function into a unique_ptr deleter, so each object is freed on every exit
// path, throws included.
template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// Adds the oldest queued OpenSSL error text to the message.
[[noreturn]] void tlsFailure(const char* what) {
    char detail[256] = {};
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    throw std::runtime_error(std::string(what) + ": " + detail);
}

void addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it is self-signed. Extensions
    // that refer to the issuer then resolve against the certificate itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(cert, extension.get(), -1) != 1) {
        tlsFailure("cannot add a certificate extension");
    }
}

// Writes into a memory BIO and copies the bytes out before the BIO is freed at the end of this
// function.
std::string pemOf(const std::function<int(BIO*)>& write) {
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        tlsFailure("cannot write PEM");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The memory BIO reads pem's bytes in place, so it must not outlive the string. In useTls both
// live only until the end of the same full expression.
BioPtr bioOf(const std::string& pem) {
    return BioPtr(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}
#endif

bool hasHeader(const HttpReply& reply, const std::string& name) {
    return std::any_of(reply.headers.begin(), reply.headers.end(),
                       [&](const auto& header) { return lowerCase(header.first) == name; });
}

} // namespace

// The condition is tested first, so a condition that already holds returns true even with a zero
// timeout. Between tests it turns the given event loop, or sleeps 2 ms when none is given.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::function<void()>& pump) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (pump) {
            pump();
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    return true;
}

#ifdef TICKER_TEST_TLS
// Makes a self-signed P-256 certificate and key, valid from one hour before now to 24 hours after.
// It is marked CA:TRUE so that the certificate can also act as its own trust root.
TlsIdentity makeTlsIdentity(const std::string& subject) {
    const KeyPtr key(EVP_EC_gen("P-256"));
    const CertPtr cert(X509_new());
    if (!key || !cert) {
        tlsFailure("cannot make a key");
    }
    // The value 2 means X.509 version 3, which is needed to carry extensions.
    X509_set_version(cert.get(), 2);
    std::random_device random;
    // The shift clears the top bit, so the serial is never negative.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(random() >> 1));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    in_addr ip{};
    const bool isAddress = ::inet_pton(AF_INET, subject.c_str(), &ip) == 1;
    addExtension(cert.get(), NID_subject_alt_name, (isAddress ? "IP:" : "DNS:") + subject);
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        tlsFailure("cannot sign the certificate");
    }
    TlsIdentity identity;
    identity.certificatePem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
    identity.privateKeyPem = pemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return identity;
}
#else
TlsIdentity makeTlsIdentity(const std::string&) {
    throw std::runtime_error("this build of the test servers has no TLS");
}
#endif

// --- LoopbackServer ---------------------------------------------------------------------------

LoopbackServer::LoopbackServer() {
    // The listener has a backlog of 64 pending connections.
    listener_ = boundLoopbackSocket(port_);
    if (::listen(listener_, 64) != 0) {
        closeSocket(listener_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // A throwing constructor runs no destructor, so the listener is closed here before the error
    // is passed on.
    try {
        std::tie(wakeRead_, wakeWrite_) = wakeChannel();
    } catch (...) {
        closeSocket(listener_);
        throw;
    }
}

// stop() runs first so that no thread still uses these sockets when they are closed.
LoopbackServer::~LoopbackServer() {
    stop();
    closeSocket(listener_);
    closeSocket(wakeRead_);
    closeSocket(wakeWrite_);
}

#ifdef TICKER_TEST_TLS
void LoopbackServer::useTls(const TlsIdentity& identity) {
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    const CertPtr cert(
        PEM_read_bio_X509(bioOf(identity.certificatePem).get(), nullptr, nullptr, nullptr));
    const KeyPtr key(
        PEM_read_bio_PrivateKey(bioOf(identity.privateKeyPem).get(), nullptr, nullptr, nullptr));
    if (!context || !cert || !key || SSL_CTX_use_certificate(context.get(), cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
        tlsFailure("cannot set up the TLS server");
    }
    // Partial writes let SSL_write return after part of the data, and sendTls loops over the rest.
    // A moving buffer allows a retry to pass a pointer that has advanced by the bytes already
    // sent.
    SSL_CTX_set_mode(context.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // This must be set before start(), because connection threads read tls_ without a lock.
    tls_ = std::move(context);
}
#else
void LoopbackServer::useTls(const TlsIdentity&) {
    throw std::runtime_error("this build of the test servers has no TLS");
}
#endif

// serve_ is set before the acceptor thread starts, so every connection sees it. Call start only
// once.
void LoopbackServer::start(std::function<void(Connection&)> serve) {
    serve_ = std::move(serve);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void LoopbackServer::stop() {
    // exchange makes a second call, such as the base destructor's after a derived destructor's,
    // return at once.
    if (stopping_.exchange(true)) {
        return;
    }
    // Ends the acceptor's poll and every connection's poll, since the wake byte stays unread.
    wake(wakeWrite_);
    {
        // Taken so that no `pause` can miss the flag between its look and its wait.
        const std::lock_guard lock(mutex_);
    }
    // Ends each pause waiting on stopped_, which re-checks stopping() and returns false.
    stopped_.notify_all();
    // The acceptor is joined before connections_ is taken, so no thread can be added after the
    // swap.
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> connections;
    {
        const std::lock_guard lock(mutex_);
        // A send blocked on a peer that reads nothing returns at once after this.
        for (const SocketHandle fd : openFds_) {
            ::shutdown(fd, kShutBoth);
        }
        // The threads are joined outside the lock, because each serveConnection takes mutex_ as it
        // ends. Joining while holding the lock would deadlock.
        connections.swap(connections_);
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        // A one-hour time-out only loops again; only the wake (-1) ends the loop.
        const int events = pollWithWake(listener_, wakeRead_, 1h);
        if (events < 0) {
            return;
        }
        if (events == 0) {
            continue;
        }
        // A failed accept is skipped, and the loop waits for the next connection.
        const SocketHandle fd = acceptConnection(listener_);
        if (!validSocket(fd)) {
            continue;
        }
        ++accepted_;
        const std::lock_guard lock(mutex_);
        // The socket is recorded before its thread starts, so stop() can shut it down while the
        // thread is blocked.
        openFds_.push_back(fd);
        connections_.emplace_back([this, fd] { serveConnection(fd); });
    }
}

void LoopbackServer::serveConnection(SocketHandle fd) {
    {
        // The inner scope destroys the Connection, and its TLS state, before the socket is closed.
        // A failed handshake skips serve_.
        Connection connection(*this, fd);
        if (!tls_ || connection.acceptTls(tls_.get())) {
            serve_(connection);
        }
    }
    const std::lock_guard lock(mutex_);
    // acceptLoop pushed this fd, so find always locates it.
    openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
    closeSocket(fd);
    ++ended_;
}

#ifdef TICKER_TEST_TLS
LoopbackServer::Connection::~Connection() {
    if (tls_) {
        SSL_free(tls_);
    }
}

// Binds a new TLS session to the socket and runs the server handshake within kRequestTimeout,
// waiting in whichever direction OpenSSL asks for. It returns false on an error, a time-out or a
// server stop.
bool LoopbackServer::Connection::acceptTls(SSL_CTX* tls) {
    tls_ = SSL_new(tls);
    if (!tls_ || SSL_set_fd(tls_, fd_) != 1) {
        return false;
    }
    // Without blocking, so that waits can end when the server stops.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
    for (;;) {
        const int result = SSL_accept(tls_);
        if (result == 1) {
            return true;
        }
        if (!awaitTls(result, deadline)) {
            return false;
        }
    }
}

bool LoopbackServer::Connection::awaitTls(int result,
                                          std::chrono::steady_clock::time_point deadline) {
    // Any error other than want-read or want-write is final. The error queue is cleared so that a
    // later OpenSSL call on this thread does not report a stale error.
    const int error = SSL_get_error(tls_, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    // OpenSSL may need to read even during a write, and to write during a read, so the poll
    // follows the error it reported.
    const short events = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
    // Only a ready socket continues. A time-out (0) or a server stop (-1) ends the wait.
    return pollWithWake(fd_, server_.wakeRead_, left, events) > 0;
}

// Returns one SSL_read's worth, up to 16 KiB. A final error, a clean close included, sets
// peerClosed_. A time-out or stop returns empty without setting it.
std::string LoopbackServer::Connection::readTls(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[16 * 1024];
    for (;;) {
        const int n = SSL_read(tls_, buffer, sizeof buffer);
        if (n > 0) {
            return std::string(buffer, static_cast<std::size_t>(n));
        }
        const int error = SSL_get_error(tls_, n);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            peerClosed_ = true;
            ERR_clear_error();
            return {};
        }
        if (!awaitTls(n, deadline)) {
            return {};
        }
    }
}

bool LoopbackServer::Connection::sendTls(const std::string& bytes) {
    std::size_t sent = 0;
    // Writes have no real deadline. They end only when the data is sent, an error occurs, or the
    // server stops.
    const auto noDeadline = std::chrono::steady_clock::now() + 1h;
    while (sent < bytes.size() && !server_.stopping()) {
        const int n =
            SSL_write(tls_, bytes.data() + sent,
                      static_cast<int>(std::min<std::size_t>(bytes.size() - sent, INT_MAX)));
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (!awaitTls(n, noDeadline)) {
            return false;
        }
    }
    // A stop part-way through leaves sent short, so the call returns false.
    return sent == bytes.size();
}
#else
// Without TLS support, useTls throws, so tls_ stays null and none of these functions are ever
// reached.
LoopbackServer::Connection::~Connection() = default;

bool LoopbackServer::Connection::acceptTls(ssl_ctx_st*) {
    return false;
}

std::string LoopbackServer::Connection::readTls(std::chrono::milliseconds) {
    return {};
}

bool LoopbackServer::Connection::sendTls(const std::string&) {
    return false;
}
#endif

// An empty result can mean a time-out, a server stop or a peer close; only peerClosed_ tells them
// apart. Once the peer has closed, every later read returns empty without polling.
std::string LoopbackServer::Connection::read(std::chrono::milliseconds timeout) {
    if (peerClosed_) {
        return {};
    }
    if (tls_) {
        return readTls(timeout);
    }
    // Polling first keeps the blocking recv from waiting past the timeout.
    if (pollWithWake(fd_, server_.wakeRead_, timeout) <= 0) {
        return {};
    }
    char buffer[16 * 1024];
    const long long n = receive(fd_, buffer, sizeof buffer);
    if (n <= 0) {
        peerClosed_ = true;
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool LoopbackServer::Connection::send(const std::string& bytes) {
    if (tls_) {
        return sendTls(bytes);
    }
    std::size_t sent = 0;
    // Once stop() has shut the socket down, transmit fails, and a server that is stopping also
    // ends the loop here.
    while (sent < bytes.size() && !server_.stopping()) {
        const long long n = transmit(fd_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && interrupted()) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size();
}

// Waits on stopped_ under the server's mutex. It returns true after the full pause, or false as
// soon as the server stops. The predicate keeps spurious wake-ups from ending the pause early.
bool LoopbackServer::Connection::pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(server_.mutex_);
    return !server_.stopped_.wait_for(lock, pause, [this] { return server_.stopping(); });
}

// Reads and discards whatever the peer sends until it closes, and counts that close. It returns
// false if the server stops first. Raw recv is used even on TLS connections, and the would-block
// test covers their non-blocking sockets.
bool LoopbackServer::Connection::awaitPeerClose() {
    while (!peerClosed_) {
        if (pollWithWake(fd_, server_.wakeRead_, 1h) < 0) {
            return false;
        }
        char buffer[4096];
        const long long n = receive(fd_, buffer, sizeof buffer);
        if (n < 0 && (interrupted() || wouldBlock())) {
            continue;
        }
        // Any other error counts as a close.
        peerClosed_ = n <= 0;
    }
    ++server_.closedByPeer_;
    return true;
}

// Half-closes the sending side so the peer sees the end of the data, then reads until the peer
// closes, the server stops, or kLingerTimeout passes. Closing a socket with unread incoming data
// can make the system send a reset that cuts off bytes the peer has not yet read.
void LoopbackServer::Connection::finish() {
#ifdef TICKER_TEST_TLS
    if (tls_) {
        SSL_shutdown(tls_); // the secure layer's own end of the data
    }
#endif
    ::shutdown(fd_, kShutSend);
    const auto deadline = std::chrono::steady_clock::now() + kLingerTimeout;
    while (!peerClosed_ && !server_.stopping() && std::chrono::steady_clock::now() < deadline) {
        read(kLingerTimeout);
    }
    // Only a close seen from the peer is counted. A linger that times out or is stopped is not.
    if (peerClosed_) {
        ++server_.closedByPeer_;
    }
}

// --- LocalHttpServer --------------------------------------------------------------------------

LocalHttpServer::LocalHttpServer() {
    start([this](Connection& connection) { answer(connection); });
}

LocalHttpServer::LocalHttpServer(const TlsIdentity& identity) {
    // TLS is set up before start(), so the first connection already sees tls_.
    useTls(identity);
    start([this](Connection& connection) { answer(connection); });
}

LocalHttpServer::~LocalHttpServer() {
    // Connection threads use routes_ and requests_, which are destroyed before the base destructor
    // runs, so the threads are stopped and joined here.
    stop();
}

std::string LocalHttpServer::url(const std::string& target) const {
    return (usesTls() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port()) +
           target;
}

// Replaces any earlier reply for the same target. Each request copies its reply under the lock.
void LocalHttpServer::serve(const std::string& target, HttpReply reply) {
    const std::lock_guard lock(routesMutex_);
    routes_[target] = std::move(reply);
}

void LocalHttpServer::redirect(const std::string& target, const std::string& location, int status) {
    HttpReply reply;
    reply.status = status;
    // A redirect carries only the Location header, and its body stays empty.
    reply.headers = {{"Location", location}};
    serve(target, std::move(reply));
}

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<HttpRequest> LocalHttpServer::requests() const {
    const std::lock_guard lock(routesMutex_);
    return requests_;
}

// Gathers the request head until a blank line, within kRequestTimeout in total. A peer close, a
// time-out, an oversized head or an unparsable request line ends the connection with no reply. For
// example, a client that sends only "GET / HTTP/1.1\r\n" is closed after 5 s.
void LocalHttpServer::answer(Connection& connection) {
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
    while (head.find("\r\n\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const std::string more = left.count() > 0 ? connection.read(left) : std::string();
        // The size is checked before appending, so a head can reach kMaxRequestHead plus one 16
        // KiB read.
        if (more.empty() || head.size() > kMaxRequestHead) {
            return;
        }
        head += more;
    }
    const std::optional<HttpRequest> request = parseRequestHead(head);
    if (!request) {
        return;
    }
    HttpReply reply;
    {
        const std::lock_guard lock(routesMutex_);
        // Every parsed request is recorded, unknown targets included. The lookup matches the whole
        // target exactly, query string and all.
        requests_.push_back(*request);
        const auto route = routes_.find(request->target);
        if (route != routes_.end()) {
            // The reply is copied, so a serve() call made while this reply is being sent does not
            // change it.
            reply = route->second;
        } else {
            reply.status = 404;
            reply.body = "not found\n";
        }
    }
    sendReply(connection, reply);
}

void LocalHttpServer::sendReply(Connection& connection, const HttpReply& reply) {
    // A silent reply sends nothing and holds the connection until the peer closes or the server
    // stops.
    if (reply.silent) {
        connection.awaitPeerClose();
        return;
    }
    // A delay is waited out before the head is sent. A stop during the delay ends the connection
    // with no reply.
    if (reply.delay.count() > 0 && !connection.pause(reply.delay)) {
        return;
    }
    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    // The length is body size times repeat unless the reply names Content-Length itself, matched
    // in any case. For example, a 1000-byte body with repeat 3 gives 3000. closeAfterBodyBytes
    // does not change this, so a body cut short falls below the announced length.
    if (reply.contentLength && !hasHeader(reply, "content-length")) {
        head += "Content-Length: " + std::to_string(reply.body.size() * reply.repeat) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!connection.send(head)) {
        return;
    }

    // A dripped body goes out in dripBytes pieces, any other body in 64 KiB pieces.
    const std::size_t piece = reply.dripBytes > 0 ? reply.dripBytes : 64 * 1024;
    const std::size_t limit = reply.closeAfterBodyBytes.value_or(SIZE_MAX);
    std::size_t sent = 0;
    // For example, take a body of 10 bytes, dripBytes 4, repeat 2 and a limit of 15. The pieces
    // are 4, 4 and 2, then 4 and 1, which is min(4, 6, 1), giving 15 bytes in all. A pause comes
    // before every piece except the very first, across rounds too.
    for (std::size_t round = 0; round < reply.repeat && sent < limit; ++round) {
        for (std::size_t at = 0; at < reply.body.size() && sent < limit; at += piece) {
            if (reply.dripBytes > 0 && sent > 0 && !connection.pause(reply.dripPause)) {
                return;
            }
            const std::size_t size = std::min({piece, reply.body.size() - at, limit - sent});
            if (!connection.send(reply.body.substr(at, size))) {
                return;
            }
            sent += size;
            // bodyBytesSent_ totals the body bytes sent over all connections of this server.
            bodyBytesSent_ += size;
        }
    }
    // A body cut off by the limit still ends with an orderly finish, so the peer sees a normal
    // close after fewer bytes.
    connection.finish();
}

// --- LocalDaytimeServer -----------------------------------------------------------------------

LocalDaytimeServer::LocalDaytimeServer(DaytimeReply reply) : reply_(std::move(reply)) {
    start([this](Connection& connection) {
        DaytimeReply reply;
        {
            // The reply is copied under the lock, so a setReply during a connection only affects
            // later connections.
            const std::lock_guard lock(replyMutex_);
            reply = reply_;
        }
        for (std::size_t i = 0; i < reply.packets.size(); ++i) {
            // The packets go out in order, with a gap before each packet after the first. A server
            // stop ends the connection.
            if (i > 0 && !connection.pause(reply.gap)) {
                return;
            }
            if (!connection.send(reply.packets[i])) {
                return;
            }
        }
        // holdOpen leaves closing to the peer. Otherwise the server half-closes and lingers.
        if (reply.holdOpen) {
            connection.awaitPeerClose();
        } else {
            connection.finish();
        }
    });
}

LocalDaytimeServer::~LocalDaytimeServer() {
    stop();
}

void LocalDaytimeServer::setReply(DaytimeReply reply) {
    const std::lock_guard lock(replyMutex_);
    reply_ = std::move(reply);
}

std::uint16_t refusedPort() {
    // Bound but never listening: the system refuses every connection to it, and no
    // other program can take the port meanwhile.
    static std::uint16_t port = 0;
    // The static socket is made once per process and never closed, so the port stays reserved. The
    // first call's initialization is thread-safe.
    static const SocketHandle fd = boundLoopbackSocket(port);
    (void)fd;
    return port;
}

// Never accepts, so its listen queue stays full. The clients are non-blocking, so each connect
// returns at once instead of waiting for a slot, and the result of each connect is ignored.
FullListener::FullListener() {
    listener_ = boundLoopbackSocket(port_);
    ::listen(listener_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    // With a backlog of 0 the queue holds one connection; fill it.
    for (int i = 0; i < 2; ++i) {
        const SocketHandle client = newTcpSocket();
        if (!validSocket(client)) {
            continue;
        }
#ifdef _WIN32
        u_long nonBlocking = 1;
        ::ioctlsocket(client, FIONBIO, &nonBlocking);
#else
        ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
#endif
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The clients stay open until the destructor, so they keep occupying the queue.
        clients_.push_back(client);
    }
}

FullListener::~FullListener() {
    for (const SocketHandle client : clients_) {
        closeSocket(client);
    }
    closeSocket(listener_);
}

// Builds 40 runs of every byte value from 0 to 255, which is 10,240 bytes, then adds CR, LF and
// NUL for 10,243 bytes. The explicit length of 3 keeps the NUL, which the literal alone would
// drop.
std::string binaryBody() {
    std::string body;
    for (int round = 0; round < 40; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            body += static_cast<char>(byte);
        }
    }
    return body + std::string("\r\n\0", 3);
}

// Connects with a blocking connect and throws if it fails. It sends the request, then gathers
// everything that arrives until the peer closes, an error occurs, or one wait lasts longer than
// timeout. The timeout applies to each wait, not to the whole exchange.
std::string exchangeOnLoopback(std::uint16_t port, const std::string& request,
                               std::chrono::milliseconds timeout) {
    const SocketHandle fd = newTcpSocket();
    if (!validSocket(fd)) {
        throw std::runtime_error("cannot make a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closeSocket(fd);
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const long long n = transmit(fd, request.data() + sent, request.size() - sent);
        // A failed send stops sending, but whatever the server answers is still read.
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    for (;;) {
        PollEntry entry{};
        entry.fd = fd;
        entry.events = POLLIN;
        const int ready = pollSockets(&entry, 1, static_cast<int>(timeout.count()));
        if (ready < 0 && interrupted()) {
            continue;
        }
        char buffer[16 * 1024];
        // A time-out leaves ready at 0, so n is 0 and the loop ends with what has arrived.
        const long long n = ready > 0 ? receive(fd, buffer, sizeof buffer) : 0;
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    closeSocket(fd);
    return answer;
}

} // namespace ticker::test
