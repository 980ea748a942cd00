#include "platform/qt/qt_http_fetch.h"

#include "platform/handler_gate.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

namespace ticker {

namespace {

/// How much of the body Qt may hold for us at a time: the body is moved out as it arrives,
/// and the connection is not read further until it has been.
constexpr qint64 kReadBufferBytes = 64 * 1024;

bool isHttpOrHttps(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

std::string text(const QString& s) {
    return s.toStdString();
}

std::string address(const QUrl& url) {
    return text(url.toDisplayString());
}

std::string duration(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) {
        return std::to_string(time.count() / 1000) + " s";
    }
    return std::to_string(time.count()) + " ms";
}

/// What is wrong with an address before anything is sent; nothing when it may be fetched.
std::optional<std::string> addressProblem(const QUrl& url, const std::string& given) {
    if (given.empty()) {
        return "not a valid address: it is empty";
    }
    if (!url.isValid()) {
        return "not a valid address: " + text(url.errorString());
    }
    if (!isHttpOrHttps(url)) {
        return "only http and https addresses are fetched: " + given;
    }
    if (url.host().isEmpty()) {
        return "not a valid address: no server named in " + given;
    }
    return std::nullopt;
}

/// One fetch from its first request to its outcome: the requests of the redirects one after
/// the other, the time-outs and the body.
class Transfer {
  public:
    struct Limits {
        std::chrono::milliseconds connectTimeout;
        std::chrono::milliseconds totalTimeout;
        std::size_t maxBodyBytes;
    };

    Transfer(QNetworkAccessManager& network, const Limits& limits, QEventLoop& loop)
        : network_(network), limits_(limits), loop_(loop) {
        connectTimer_.setSingleShot(true);
        connectTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&connectTimer_, &QTimer::timeout, &context_, [this] {
            fail("timed out connecting: no connection to " + server() + " within " +
                 duration(limits_.connectTimeout));
        });
        totalTimer_.setSingleShot(true);
        totalTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&totalTimer_, &QTimer::timeout, &context_, [this] {
            if (!connected_) {
                fail("timed out connecting: no connection to " + server() + " within " +
                     duration(limits_.totalTimeout));
                return;
            }
            fail("timed out waiting for the server: no whole answer within " +
                 duration(limits_.totalTimeout) + " (" + std::to_string(bytesThisRequest_) +
                 " bytes of the body received)");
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

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QtHttpFetch::kUserAgent);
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
        if (isRedirect(status) && reply_->hasRawHeader("Location")) {
            followRedirect(QString::fromUtf8(reply_->rawHeader("Location")));
            return;
        }
        if (!isSuccessStatus(status)) {
            failWithStatus(status);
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
        if (++redirects_ > QtHttpFetch::kMaxRedirects) {
            fail("too many redirects (more than " + std::to_string(QtHttpFetch::kMaxRedirects) +
                 ")");
            return;
        }
        const QUrl next = url_.resolved(QUrl(location, QUrl::TolerantMode));
        if (!next.isValid() || !isHttpOrHttps(next) || next.host().isEmpty()) {
            fail("only http and https addresses are fetched: " + address(url_) + " redirects to " +
                 text(location));
            return;
        }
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
        if (status != 0 && !isSuccessStatus(status)) {
            failWithStatus(status);
            return;
        }
        fail(describeError(error, text(reply->errorString())));
    }

    std::string describeError(QNetworkReply::NetworkError error, const std::string& detail) const {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return "could not connect (refused or unreachable): " + detail;
        case QNetworkReply::HostNotFoundError:
            return "unknown host: " + detail;
        case QNetworkReply::TimeoutError:
            return (connected_ ? "timed out waiting for the server: " : "timed out connecting: ") +
                   detail;
        case QNetworkReply::RemoteHostClosedError:
            if (headersSeen_) {
                return "the server closed the connection before the whole body came: " + detail;
            }
            return "the server closed the connection without an answer: " + detail;
        case QNetworkReply::SslHandshakeFailedError:
            return "the secure connection failed: " + detail;
        case QNetworkReply::ProtocolUnknownError:
            return "only http and https addresses are fetched: " + detail;
        case QNetworkReply::ProtocolFailure:
            return "the server's answer is not HTTP: " + detail;
        default:
            return detail;
        }
    }

    static int statusOf(const QNetworkReply& reply) {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    std::string server() const {
        const int port = url_.port(url_.scheme() == QLatin1String("https") ? 443 : 80);
        return text(url_.host()) + ":" + std::to_string(port);
    }

    void failWithStatus(int status) {
        if (status == 0) {
            fail("the server's answer has no HTTP status");
            return;
        }
        fail("the server answered with HTTP status " + std::to_string(status));
    }

    void failTooLarge() {
        fail("the response is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
    }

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
    const Limits limits_;
    QEventLoop& loop_;
    /// The receiver of every connection: none outlives the transfer.
    QObject context_;
    QTimer connectTimer_;
    QTimer totalTimer_;
    QNetworkReply* reply_ = nullptr;
    QUrl url_;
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
    : connectTimeout_(connectTimeout), totalTimeout_(totalTimeout), maxBodyBytes_(maxBodyBytes) {}

QtHttpFetch::~QtHttpFetch() = default;

FetchResult QtHttpFetch::fetch(const std::string& url) {
    const QUrl target(QString::fromStdString(url), QUrl::TolerantMode);
    if (const std::optional<std::string> problem = addressProblem(target, url)) {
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
    Transfer transfer(*network_, {connectTimeout_, totalTimeout_, maxBodyBytes_}, loop);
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
