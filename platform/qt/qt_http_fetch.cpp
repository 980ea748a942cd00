#include "platform/qt/qt_http_fetch.h"

#include "platform/handler_gate.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

namespace ticker {

namespace {

/// How much of the body Qt may hold for us at a time: the body is moved out as it arrives,
/// and the connection is not read further until it has been.
constexpr qint64 kReadBufferBytes = 64 * 1024;

std::string text(const QString& s) {
    return s.toStdString();
}

std::string address(const QUrl& url) {
    return text(url.toDisplayString());
}

/// What the download's rules need to know of an address as Qt read it.
http::AddressReading reading(const QUrl& url) {
    http::AddressReading reading;
    if (!url.isValid()) {
        reading.unreadable = text(url.errorString());
    }
    reading.scheme = text(url.scheme());
    reading.host = text(url.host());
    return reading;
}

/// The proxy the system names for `url` (on Linux, the desktop's environment: `http_proxy`,
/// `https_proxy`, `no_proxy` and their capitalised forms, or the desktop's own proxy settings),
/// or none; none for this machine's own addresses (localhost, loopback), as Qt's own choice
/// has it. Only a proxy that can carry an HTTP request is taken.
QNetworkProxy systemProxyFor(const QUrl& url) {
    // This machine's own addresses are never asked of a proxy, which would reach its own.
    const QString host = url.host();
    QHostAddress address;
    if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("localhost.")) ||
        (address.setAddress(host) && address.isLoopback())) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        default:
            break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

/// "host:port" of a proxy; empty for none.
std::string proxyAddress(const QNetworkProxy& proxy) {
    if (proxy.type() == QNetworkProxy::NoProxy) {
        return {};
    }
    return text(proxy.hostName()) + ":" + std::to_string(proxy.port());
}

/// The status with which a proxy asks for a password.
constexpr int kProxyAuthenticationRequired = 407;

/// One fetch from its first request to its outcome: the requests of the redirects one after
/// the other, the time-outs and the body.
class Transfer {
  public:
    Transfer(QNetworkAccessManager& network, const http::Limits& limits, QEventLoop& loop)
        : network_(network), limits_(limits), loop_(loop) {
        connectTimer_.setSingleShot(true);
        connectTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&connectTimer_, &QTimer::timeout, &context_, [this] {
            fail(http::connectTimedOut(connectionPeer(), limits_.connectTimeout));
        });
        totalTimer_.setSingleShot(true);
        totalTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&totalTimer_, &QTimer::timeout, &context_, [this] {
            if (!connected_) {
                fail(http::connectTimedOut(connectionPeer(), limits_.totalTimeout));
                return;
            }
            fail(http::answerTimedOut(limits_.totalTimeout, bytesThisRequest_));
        });
    }

    ~Transfer() { dropReply(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void start(const QUrl& url) {
        totalTimer_.start(limits_.totalTimeout);
        request(url);
    }

    bool done() const { return outcome_.has_value(); }
    FetchResult result() { return std::move(*outcome_); }

  private:
    void request(const QUrl& url) {
        dropReply();
        url_ = url;
        connected_ = false;
        headersSeen_ = false;
        bytesThisRequest_ = 0;
        body_.clear();

        // Each request goes through the proxy the system names for its own address, which a
        // redirect may change; the proxy is named in the failures it causes.
        proxy_ = systemProxyFor(url);
        network_.setProxy(proxy_);

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(http::kUserAgent));
        // Asking for the body as it is also keeps Qt from unpacking it behind our back.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Our own time-outs apply, not Qt's.
        request.setTransferTimeout(0);

        reply_ = network_.get(request);
        reply_->setReadBufferSize(kReadBufferBytes);
        QObject::connect(reply_, &QNetworkReply::requestSent, &context_, [this] {
            connected_ = true;
            connectTimer_.stop();
        });
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, &context_,
                         [this] { headersArrived(); });
        QObject::connect(reply_, &QNetworkReply::readyRead, &context_, [this] { takeBody(); });
        QObject::connect(reply_, &QNetworkReply::finished, &context_, [this] { finished(); });
        connectTimer_.start(limits_.connectTimeout);
    }

    /// The status line and headers are in: follow a redirect, refuse a failure status or a
    /// body announced as too large.
    void headersArrived() {
        if (headersSeen_ || done()) {
            return;
        }
        headersSeen_ = true;
        connected_ = true;
        connectTimer_.stop();
        const int status = statusOf(*reply_);
        if (status == kProxyAuthenticationRequired) {
            fail(http::proxyWantsPassword(proxyAddress(proxy_)));
            return;
        }
        if (http::isRedirectStatus(status) && reply_->hasRawHeader("Location")) {
            followRedirect(QString::fromUtf8(reply_->rawHeader("Location")));
            return;
        }
        if (!http::isSuccessStatus(status)) {
            fail(http::statusFailure(status));
            return;
        }
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            if (length.toULongLong() > limits_.maxBodyBytes) {
                failTooLarge();
                return;
            }
            body_.reserve(static_cast<std::size_t>(length.toULongLong()));
        }
    }

    void followRedirect(const QString& location) {
        const QUrl next = url_.resolved(QUrl(location, QUrl::TolerantMode));
        if (const std::optional<std::string> problem =
                http::redirectProblem(redirects_, address(url_), text(location), reading(next))) {
            fail(*problem);
            return;
        }
        ++redirects_;
        request(next);
    }

    /// Moves what arrived of the body out of Qt's buffer, stopping at the size limit.
    void takeBody() {
        if (done() || !headersSeen_) {
            return;
        }
        for (qint64 waiting = reply_->bytesAvailable(); waiting > 0;
             waiting = reply_->bytesAvailable()) {
            if (static_cast<std::uint64_t>(waiting) > limits_.maxBodyBytes - body_.size()) {
                failTooLarge();
                return;
            }
            const QByteArray piece = reply_->read(waiting);
            body_.append(piece.constData(), static_cast<std::size_t>(piece.size()));
            bytesThisRequest_ += static_cast<std::size_t>(piece.size());
        }
    }

    void finished() {
        if (done()) {
            return;
        }
        QNetworkReply* const reply = reply_;
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError) {
            // Classified here if no headers were announced before the end.
            headersArrived();
            if (done() || reply_ != reply) {
                return; // refused, or redirected
            }
            takeBody();
            if (!done()) {
                succeed();
            }
            return;
        }
        const int status = statusOf(*reply);
        if (error == QNetworkReply::ProxyAuthenticationRequiredError ||
            status == kProxyAuthenticationRequired) {
            fail(http::proxyWantsPassword(proxyAddress(proxy_)));
            return;
        }
        if (status != 0 && !http::isSuccessStatus(status)) {
            fail(http::statusFailure(status));
            return;
        }
        fail(describeError(*reply));
    }

    std::string describeError(const QNetworkReply& reply) const {
        using http::ServerFailure;
        const std::string detail = text(reply.errorString());
        const bool proxied = proxy_.type() != QNetworkProxy::NoProxy;
        switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            if (proxied) {
                return http::proxyFailure(ServerFailure::Refused, proxyAddress(proxy_), detail);
            }
            return http::serverFailure(ServerFailure::Refused, server(), detail);
        case QNetworkReply::HostNotFoundError:
            if (proxied) {
                return http::proxyFailure(ServerFailure::Refused, proxyAddress(proxy_), detail);
            }
            return http::unknownHost(text(url_.host()));
        case QNetworkReply::TimeoutError:
            return http::serverFailure(connected_ ? ServerFailure::TimedOutWaiting
                                                  : ServerFailure::TimedOutConnecting,
                                       server(), detail);
        case QNetworkReply::RemoteHostClosedError:
            if (headersSeen_) {
                return http::closedBeforeWholeBody(bodyBytesArrived(reply), announcedLength(reply));
            }
            return http::serverFailure(ServerFailure::ClosedWithoutAnswer, server(), detail);
        case QNetworkReply::SslHandshakeFailedError:
            return http::serverFailure(ServerFailure::SecureConnection, server(), detail);
        case QNetworkReply::ProtocolFailure:
            return http::serverFailure(ServerFailure::NotHttp, server(), detail);
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return http::proxyFailure(ServerFailure::Refused, proxyAddress(proxy_), detail);
        case QNetworkReply::ProxyTimeoutError:
            return http::proxyFailure(connected_ ? ServerFailure::TimedOutWaiting
                                                 : ServerFailure::TimedOutConnecting,
                                      proxyAddress(proxy_), detail);
        case QNetworkReply::ProxyConnectionClosedError:
            return http::proxyFailure(ServerFailure::ClosedWithoutAnswer, proxyAddress(proxy_),
                                      detail);
        default:
            return http::serverFailure(ServerFailure::Other, server(), detail);
        }
    }

    /// The body bytes of this request that came: those taken and those Qt still holds.
    std::size_t bodyBytesArrived(const QNetworkReply& reply) const {
        return bytesThisRequest_ +
               static_cast<std::size_t>(std::max<qint64>(reply.bytesAvailable(), 0));
    }

    static std::optional<std::uint64_t> announcedLength(const QNetworkReply& reply) {
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) {
            return std::nullopt;
        }
        return length.toULongLong();
    }

    static int statusOf(const QNetworkReply& reply) {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    /// What the request connects to, as the failures name it: the proxy when there is one.
    std::string connectionPeer() const {
        if (proxy_.type() != QNetworkProxy::NoProxy) {
            return http::proxyName(proxyAddress(proxy_));
        }
        return server();
    }

    std::string server() const {
        const int port = url_.port(url_.scheme() == QLatin1String("https") ? 443 : 80);
        return text(url_.host()) + ":" + std::to_string(port);
    }

    void failTooLarge() { fail(http::tooLarge(limits_.maxBodyBytes)); }

    void fail(std::string error) {
        FetchResult result;
        result.error = std::move(error);
        end(std::move(result));
    }

    void succeed() {
        FetchResult result;
        result.ok = true;
        result.body = std::move(body_);
        end(std::move(result));
    }

    void end(FetchResult result) {
        outcome_ = std::move(result);
        connectTimer_.stop();
        totalTimer_.stop();
        dropReply();
        loop_.quit();
    }

    /// Stops the current request, if any, and lets it go. Its signals reach us no more.
    void dropReply() {
        if (!reply_) {
            return;
        }
        QNetworkReply* const reply = std::exchange(reply_, nullptr);
        QObject::disconnect(reply, nullptr, &context_, nullptr);
        reply->abort();
        // Not deleted here: this may run inside one of its signals.
        reply->deleteLater();
    }

    QNetworkAccessManager& network_;
    const http::Limits limits_;
    QEventLoop& loop_;
    /// The receiver of every connection: none outlives the transfer.
    QObject context_;
    QTimer connectTimer_;
    QTimer totalTimer_;
    QNetworkReply* reply_ = nullptr;
    QUrl url_;
    QNetworkProxy proxy_;
    int redirects_ = 0;
    bool connected_ = false;
    bool headersSeen_ = false;
    std::size_t bytesThisRequest_ = 0;
    std::string body_;
    std::optional<FetchResult> outcome_;
};

} // namespace

QtHttpFetch::QtHttpFetch(std::chrono::milliseconds connectTimeout,
                         std::chrono::milliseconds totalTimeout, std::size_t maxBodyBytes)
    : limits_{connectTimeout, totalTimeout, maxBodyBytes} {}

QtHttpFetch::~QtHttpFetch() = default;

FetchResult QtHttpFetch::fetch(const std::string& url) {
    const QUrl target(QString::fromStdString(url), QUrl::TolerantMode);
    if (const std::optional<std::string> problem = http::addressProblem(url, reading(target))) {
        FetchResult result;
        result.error = *problem;
        return result;
    }
    if (!network_) {
        network_ = std::make_unique<QNetworkAccessManager>();
    }

    // The program's handlers wait until the download is over: none runs inside another.
    const HandlerGate::Hold hold;
    QEventLoop loop;
    Transfer transfer(*network_, limits_, loop);
    transfer.start(target);
    while (!transfer.done()) {
        // Painting, timers of Qt's own and the window system's messages go on; clicks, keys
        // and close requests stay queued until the loop has ended.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The input held meanwhile is taken up on the event loop's next turn, not only when the
    // next message from the window system arrives.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
    return transfer.result();
}

} // namespace ticker
