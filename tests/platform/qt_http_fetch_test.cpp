#include "platform/qt/qt_http_fetch.h"

#include "tests/support/local_servers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::LocalHttpServer;
using test::makeTlsIdentity;
using test::TlsIdentity;

/// Every byte value, CR, LF and NUL among them, with a CR LF and a NUL at the end.
std::string binaryBody() {
    std::string body;
    for (int round = 0; round < 40; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            body += static_cast<char>(byte);
        }
    }
    return body + std::string("\r\n\0", 3);
}

class QtHttpFetchTest : public ::testing::Test {
  protected:
    LocalHttpServer server;
};

TEST_F(QtHttpFetchTest, ReturnsTheBodyByteForByteHoweverItIsSent) {
    struct Case {
        const char* how;
        HttpReply reply;
    };
    const std::string body = binaryBody();
    const Case cases[] = {
        {"with a length", {.body = body}},
        {"ended by the close", {.body = body, .contentLength = false}},
        {"in small pieces", {.body = body, .dripBytes = 997, .dripPause = 1ms}},
        {"late", {.body = body, .delay = 100ms}},
    };
    for (const Case& c : cases) {
        server.serve("/news/rss.php", c.reply);
        const FetchResult result = QtHttpFetch().fetch(server.url("/news/rss.php"));
        ASSERT_TRUE(result.ok) << c.how << ": " << result.error;
        EXPECT_EQ(result.body, body) << c.how;
    }
}

TEST_F(QtHttpFetchTest, SendsAPlainGetNamingTheProgram) {
    server.serve("/news/rss.php", {.body = "<rss/>"});
    ASSERT_TRUE(QtHttpFetch().fetch(server.url("/news/rss.php")).ok);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/news/rss.php");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "VornicDesktopTicker/1.0");
}

TEST_F(QtHttpFetchTest, OnlyA2xxFinalStatusIsASuccess) {
    struct Case {
        int status;
        bool ok;
    };
    const Case cases[] = {{200, true},  {203, true},  {204, true},  {304, false},
                          {403, false}, {404, false}, {500, false}, {503, false}};
    for (const Case& c : cases) {
        server.serve("/feed", {.status = c.status, .body = c.status == 204 ? "" : "page"});
        const FetchResult result = QtHttpFetch().fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.status;
        if (!c.ok) {
            EXPECT_NE(result.error.find(std::to_string(c.status)), std::string::npos)
                << result.error;
            EXPECT_TRUE(result.body.empty());
        }
    }
}

TEST_F(QtHttpFetchTest, FollowsUpToTenRedirectsAndNoMore) {
    // /hop0 -> /hop1 -> ... -> /hopN -> /feed, with every kind of redirect on the way.
    const int kinds[] = {301, 302, 303, 307, 308};
    for (int hop = 0; hop < 11; ++hop) {
        server.redirect("/hop" + std::to_string(hop),
                        hop == 10 ? "/feed" : "/hop" + std::to_string(hop + 1), kinds[hop % 5]);
    }
    server.serve("/feed", {.body = "the feed"});

    const FetchResult tenHops = QtHttpFetch().fetch(server.url("/hop1"));
    ASSERT_TRUE(tenHops.ok) << tenHops.error;
    EXPECT_EQ(tenHops.body, "the feed");

    const FetchResult elevenHops = QtHttpFetch().fetch(server.url("/hop0"));
    EXPECT_FALSE(elevenHops.ok);
    EXPECT_NE(elevenHops.error.find("redirects"), std::string::npos) << elevenHops.error;
}

TEST_F(QtHttpFetchTest, ARedirectLoopFailsAfterABoundedNumberOfRequests) {
    server.redirect("/a", "/b");
    server.redirect("/b", server.url("/a"));
    const FetchResult result = QtHttpFetch().fetch(server.url("/a"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("redirects"), std::string::npos) << result.error;
    EXPECT_LE(server.requests().size(), 11u);
}

TEST_F(QtHttpFetchTest, FetchesOnlyHttpAndHttpsAddressesAlsoAfterARedirect) {
    const std::string local = "file:///etc/hostname";
    server.redirect("/to-file", local);
    server.redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/feed");
    const std::string addresses[] = {local, "", "no address", server.url("/to-file"),
                                     server.url("/to-ftp")};
    for (const std::string& address : addresses) {
        const FetchResult result = QtHttpFetch().fetch(address);
        EXPECT_FALSE(result.ok) << address;
        EXPECT_TRUE(result.body.empty()) << address;
        EXPECT_FALSE(result.error.empty()) << address;
    }
}

TEST_F(QtHttpFetchTest, ABodyOverTheLimitFailsWhetherAnnouncedOrNot) {
    struct Case {
        std::size_t bytes;
        bool contentLength;
        bool ok;
    };
    const Case cases[] = {{1000, true, true},
                          {1000, false, true},
                          {1001, true, false},
                          {1001, false, false},
                          {0, false, true}};
    for (const Case& c : cases) {
        server.serve("/feed",
                     {.body = std::string(c.bytes, 'x'), .contentLength = c.contentLength});
        const FetchResult result = QtHttpFetch(5s, 15s, 1000).fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.bytes << (c.contentLength ? " announced" : " unannounced");
        if (c.ok) {
            EXPECT_EQ(result.body.size(), c.bytes);
        } else {
            EXPECT_NE(result.error.find("larger than 1000 bytes"), std::string::npos)
                << result.error;
        }
    }
}

TEST_F(QtHttpFetchTest, TheDefaultLimitIsSixteenMebibytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string piece(64 * 1024, 'n');
    server.serve("/exact", {.body = piece, .repeat = 16 * kMiB / piece.size()});
    server.serve("/over", {.headers = {{"Content-Length", std::to_string(16 * kMiB + 1)}},
                           .body = piece,
                           .repeat = 16 * kMiB / piece.size() + 1});

    const FetchResult exact = QtHttpFetch().fetch(server.url("/exact"));
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), 16 * kMiB);
    const FetchResult over = QtHttpFetch().fetch(server.url("/over"));
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.error.find("larger than 16777216 bytes"), std::string::npos) << over.error;
}

TEST_F(QtHttpFetchTest, AnEndlessBodyIsCutOffAtTheLimitNotReadToItsEnd) {
    // 200 MB without a length; the fetch must stop taking it right after 64 KiB.
    const std::string piece(64 * 1024, 'z');
    server.serve("/endless", {.body = piece, .repeat = 3200, .contentLength = false});
    const FetchResult result = QtHttpFetch(5s, 15s, 64 * 1024).fetch(server.url("/endless"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("larger than"), std::string::npos) << result.error;
    ASSERT_TRUE(test::waitUntil([&] { return server.ended() == 1; }, 10s));
    // What the system's socket buffers took before the client went, far below the whole.
    EXPECT_LT(server.bodyBytesSent(), 40u * 1024 * 1024);
}

TEST_F(QtHttpFetchTest, GivesUpAtTheTotalTimeOutOnASilentOrCrawlingServer) {
    server.serve("/silent", {.silent = true});
    server.serve("/crawl", {.body = std::string(200, 'c'), .dripBytes = 1, .dripPause = 50ms});
    for (const char* target : {"/silent", "/crawl"}) {
        const FetchResult result = QtHttpFetch(5s, 300ms).fetch(server.url(target));
        EXPECT_FALSE(result.ok) << target;
        EXPECT_NE(result.error.find("timed out waiting for the server"), std::string::npos)
            << result.error;
    }
}

TEST_F(QtHttpFetchTest, ABodyCutShortByTheServerFails) {
    server.serve("/cut", {.body = std::string(5000, 'b'), .closeAfterBodyBytes = 1000});
    const FetchResult result = QtHttpFetch().fetch(server.url("/cut"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("before the whole body"), std::string::npos) << result.error;
}

/// Trusts `identity`'s certificate for secure connections, as a certificate from a known
/// authority would be, while it lives.
class TrustedCertificate {
  public:
    explicit TrustedCertificate(const TlsIdentity& identity)
        : before_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = before_;
        trusting.addCaCertificates(QSslCertificate::fromData(
            QByteArray::fromStdString(identity.certificatePem), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(before_); }
    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

  private:
    QSslConfiguration before_;
};

TEST(QtHttpFetchSecure, FetchesOverHttpsFromAServerWithATrustedCertificate) {
    const TlsIdentity identity = makeTlsIdentity("127.0.0.1");
    const TrustedCertificate trusted(identity);
    LocalHttpServer secure(identity);
    LocalHttpServer plain;
    const std::string body = binaryBody();
    secure.serve("/news/rss.php", {.body = body, .dripBytes = 997, .dripPause = 1ms});
    secure.redirect("/to-plain", plain.url("/news/rss.php"));
    plain.serve("/news/rss.php", {.body = "plain feed"});
    plain.redirect("/to-secure", secure.url("/news/rss.php"));

    struct Case {
        const char* name;
        std::string url;
        std::string body;
    };
    const Case cases[] = {
        {"https", secure.url("/news/rss.php"), body},
        {"redirected from http to https", plain.url("/to-secure"), body},
        {"redirected from https to http", secure.url("/to-plain"), "plain feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchResult result = QtHttpFetch().fetch(c.url);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.body, c.body);
    }
    const auto requests = secure.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].headers.at("user-agent"), "VornicDesktopTicker/1.0");
}

TEST(QtHttpFetchSecure, RefusesAServerWhoseCertificateIsNotTrustedForItsName) {
    const TlsIdentity ours = makeTlsIdentity("127.0.0.1");
    const TlsIdentity elsewhere = makeTlsIdentity("elsewhere.test");
    const TrustedCertificate trustedElsewhere(elsewhere);
    struct Case {
        const char* name;
        const TlsIdentity& identity;
    };
    const Case cases[] = {
        {"a certificate nobody vouches for", ours},
        {"a trusted certificate for another server", elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(c.identity);
        server.serve("/news/rss.php", {.body = "<rss/>"});
        const FetchResult result = QtHttpFetch().fetch(server.url("/news/rss.php"));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.body.empty());
        EXPECT_NE(result.error.find("the secure connection failed"), std::string::npos)
            << result.error;
        EXPECT_TRUE(server.requests().empty()) << "nothing was asked of an unverified server";
    }
}

/// Runs this test program again to fetch `url` in a fresh process; what it says.
std::string fetchInAFreshProcess(const std::string& url) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--fetch-and-tell-tls"), QString::fromStdString(url)});
    EXPECT_TRUE(child.waitForFinished(30000));
    return child.readAllStandardOutput().trimmed().toStdString();
}

TEST(QtHttpFetchSecure, TheTlsBackEndLoadsOnlyForAnHttpsAddress) {
    LocalHttpServer plain;
    plain.serve("/news/rss.php", {.body = "<rss/>"});
    EXPECT_EQ(fetchInAFreshProcess(plain.url("/news/rss.php")), "ok; no TLS back-end");

    const TlsIdentity identity = makeTlsIdentity("127.0.0.1");
    LocalHttpServer secure(identity);
    // Untrusted in the child, so the fetch fails, but only after the back-end was loaded.
    EXPECT_EQ(fetchInAFreshProcess(secure.url("/news/rss.php")), "failed; TLS back-end loaded");
}

TEST(QtHttpFetch, ARefusedConnectionFails) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/feed";
    const FetchResult result = QtHttpFetch().fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("could not connect"), std::string::npos) << result.error;
}

/// A listener whose queue of unaccepted connections is full, so that the system drops
/// further connection attempts and they hang until the client gives up.
class FullListener {
  public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener_, 0);
        port_ = ntohs(address.sin_port);
        // With a backlog of 0 the queue holds one connection; fill it.
        for (int i = 0; i < 2; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            clients_.push_back(client);
        }
    }
    ~FullListener() {
        for (const int client : clients_) {
            ::close(client);
        }
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> clients_;
};

TEST(QtHttpFetch, GivesUpAtTheConnectTimeOutWhenNoConnectionComesAbout) {
    FullListener full;
    const std::string url = "http://127.0.0.1:" + std::to_string(full.port()) + "/feed";
    const FetchResult result = QtHttpFetch(300ms, 30s).fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("timed out connecting"), std::string::npos) << result.error;
}

} // namespace
} // namespace ticker
