#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

namespace ticker::test {

/// Waits until `condition` holds, calling `pump` (say, to run an event loop) between
/// looks. False when `timeout` passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::function<void()>& pump = {});

/// A socket of the system's: a file descriptor on POSIX, a SOCKET of Winsock on Windows.
#ifdef _WIN32
using SocketHandle = std::uintptr_t;
#else
using SocketHandle = int;
#endif

/// A certificate and its private key in PEM text, made fresh for a test: self-signed, for the
/// server `subject` (an IP address or a host name), valid from an hour ago for a day. A
/// client trusts it only when told to. (Builds with OpenSSL only: TICKER_TEST_TLS.)
struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};
TlsIdentity makeTlsIdentity(const std::string& subject);

/// A TCP server on 127.0.0.1 with a port of its own, serving every connection on a
/// thread of its own until the peer goes or the server stops. Stopping (the destructor)
/// interrupts every wait and pause of the connections and joins their threads.
class LoopbackServer {
  public:
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    /// Connections accepted so far.
    int accepted() const { return accepted_; }
    /// Connections whose serving has ended (the server closed them).
    int ended() const { return ended_; }
    /// Connections the peer closed (or reset) while the server still held them.
    int closedByPeer() const { return closedByPeer_; }

  protected:
    /// How a connection is served, on its own thread.
    class Connection {
      public:
        Connection(LoopbackServer& server, SocketHandle fd) : server_(server), fd_(fd) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        /// With a secure server: the handshake, before anything else; false when it failed.
        bool acceptTls(ssl_ctx_st* tls);
        /// Reads what the peer sent and has not been read yet, waiting at most
        /// `timeout`; empty when the peer closed or nothing came.
        std::string read(std::chrono::milliseconds timeout);
        /// Sends all of `bytes`; false when the peer has gone or the server stops.
        bool send(const std::string& bytes);
        /// Waits `pause` unless the server stops first; false when it stopped.
        bool pause(std::chrono::milliseconds pause);
        /// Waits until the peer closes the connection or the server stops; true (and
        /// counted in `closedByPeer`) when the peer closed it.
        bool awaitPeerClose();
        /// Ends the sending side and waits (a while) for the peer to close, so no reset
        /// overtakes the last bytes; a close seen here counts in `closedByPeer` too.
        void finish();

      private:
        std::string readTls(std::chrono::milliseconds timeout);
        bool sendTls(const std::string& bytes);
        /// Waits until the secure layer can go on after `result` of an operation; false when
        /// it cannot (an error, the peer gone, the time-out or the server stopping).
        bool awaitTls(int result, std::chrono::steady_clock::time_point deadline);

        LoopbackServer& server_;
        SocketHandle fd_;
        ssl_st* tls_ = nullptr;
        bool peerClosed_ = false;
    };

    LoopbackServer();
    /// Stops the server. A derived class calls it in its destructor, before its own
    /// members go.
    void stop();
    ~LoopbackServer();
    /// Makes every connection a TLS one with `identity`; called before `start`.
    void useTls(const TlsIdentity& identity);
    bool usesTls() const { return tls_ != nullptr; }
    /// Starts accepting; `serve` runs for every connection.
    void start(std::function<void(Connection&)> serve);

    bool stopping() const { return stopping_; }

  private:
    void acceptLoop();
    void serveConnection(SocketHandle fd);

    std::function<void(Connection&)> serve_;
    std::shared_ptr<ssl_ctx_st> tls_;
    SocketHandle listener_{};
    /// A byte written to `wakeWrite_` wakes every wait on `wakeRead_`: a pipe on POSIX, a
    /// connected pair of loopback sockets on Windows (whose poll takes sockets only).
    SocketHandle wakeRead_{};
    SocketHandle wakeWrite_{};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> ended_{0};
    std::atomic<int> closedByPeer_{0};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<SocketHandle> openFds_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

/// One scripted HTTP answer.
struct HttpReply {
    int status = 200;
    /// Sent after the status line, as given. A `Content-Length` here replaces the one
    /// the server would add, so it may lie.
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    /// The body is sent this many times in a row (large bodies without holding them).
    std::size_t repeat = 1;
    /// Announce `Content-Length`; without it the body ends when the server closes.
    bool contentLength = true;
    /// Waits this long after the request before answering.
    std::chrono::milliseconds delay{0};
    /// With a size: the body goes out in pieces of this many bytes, `dripPause` apart.
    std::size_t dripBytes = 0;
    std::chrono::milliseconds dripPause{0};
    /// Reads the request and never answers; the connection stays open until the client
    /// gives up or the server stops.
    bool silent = false;
    /// Closes the connection once this many body bytes have gone out.
    std::optional<std::size_t> closeAfterBodyBytes{};
};

/// The request line and headers of one request the HTTP server received.
struct HttpRequest {
    std::string method;
    std::string target;
    /// Header names in lower case.
    std::map<std::string, std::string> headers;
};

/// An HTTP/1.1 server on 127.0.0.1 with scripted answers per request target (path and
/// query). Every answer closes its connection. Unknown targets get 404.
class LocalHttpServer : public LoopbackServer {
  public:
    LocalHttpServer();
    /// An HTTPS server that shows `identity`'s certificate.
    explicit LocalHttpServer(const TlsIdentity& identity);
    ~LocalHttpServer();

    /// "http://127.0.0.1:PORT" (or "https://...") followed by `target`.
    std::string url(const std::string& target) const;
    /// Answers requests for `target` with `reply` from now on.
    void serve(const std::string& target, HttpReply reply);
    /// Answers requests for `target` with a redirect to `location`.
    void redirect(const std::string& target, const std::string& location, int status = 302);
    /// The requests received so far, oldest first.
    std::vector<HttpRequest> requests() const;
    /// Body bytes the server managed to send so far (counting every connection).
    std::uint64_t bodyBytesSent() const { return bodyBytesSent_; }

  private:
    void answer(Connection& connection);
    void sendReply(Connection& connection, const HttpReply& reply);

    mutable std::mutex routesMutex_;
    std::map<std::string, HttpReply> routes_;
    std::vector<HttpRequest> requests_;
    std::atomic<std::uint64_t> bodyBytesSent_{0};
};

/// One scripted Daytime answer: sent as soon as a connection is accepted.
struct DaytimeReply {
    /// Written one after the other, `gap` apart; none for a server that says nothing.
    std::vector<std::string> packets{};
    std::chrono::milliseconds gap{0};
    /// After the packets, keep the connection open until the client closes it, instead
    /// of closing it at once as a Daytime server does.
    bool holdOpen = false;
};

/// A Daytime (RFC 867) server on 127.0.0.1 with a scripted answer.
class LocalDaytimeServer : public LoopbackServer {
  public:
    explicit LocalDaytimeServer(DaytimeReply reply = {});
    ~LocalDaytimeServer();

    /// Answers connections accepted from now on with `reply`.
    void setReply(DaytimeReply reply);

  private:
    mutable std::mutex replyMutex_;
    DaytimeReply reply_;
};

/// A port on 127.0.0.1 that refuses connections (nothing listens on it).
std::uint16_t refusedPort();

/// A listener on 127.0.0.1 whose queue of unaccepted connections is full, so that the system
/// drops further connection attempts and they hang until the client gives up.
class FullListener {
  public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    SocketHandle listener_{};
    std::uint16_t port_ = 0;
    std::vector<SocketHandle> clients_;
};

/// Every byte value, CR, LF and NUL among them, ending in a CR LF and a NUL: a body that a
/// download must bring back byte for byte.
std::string binaryBody();

/// A plain client of the servers above: connects to 127.0.0.1:`port`, sends `request` and
/// returns what comes back until the server closes the connection or `timeout` passes
/// without a byte. Throws when it cannot connect.
std::string exchangeOnLoopback(std::uint16_t port, const std::string& request,
                               std::chrono::milliseconds timeout);

} // namespace ticker::test
