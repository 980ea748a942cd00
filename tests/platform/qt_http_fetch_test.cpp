// The Qt download's own part: secure connections through Qt's TLS back-end, loaded only when
// an https address asks for it (the contract tests, tests/contract/http_fetch_test.cpp, hold
// the rest).
#include "platform/qt/qt_http_fetch.h"

#include "tests/support/local_servers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::binaryBody;
using test::LocalHttpServer;
using test::makeTlsIdentity;
using test::TlsIdentity;

/// Trusts `identity`'s certificate for secure connections, as a certificate from a known
/// authority would be, while it lives.
class TrustedCertificate {
  public:
    // The current process-wide default is saved first so the destructor can restore it exactly.
    // The trusting copy adds the identity's PEM certificate as one more authority.
    explicit TrustedCertificate(const TlsIdentity& identity)
        : before_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = before_;
        trusting.addCaCertificates(QSslCertificate::fromData(
            QByteArray::fromStdString(identity.certificatePem), QSsl::Pem));
        // This default applies to TLS connections made after it is set, so the tests create the
        // trust object before they fetch.
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // Restoring the saved configuration keeps trust granted in one test from carrying into later
    // ones.
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(before_); }
    // Copying is deleted because each copy would restore the configuration again on destruction.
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
    // The two servers redirect into each other, so one table covers direct https and a redirect in
    // each direction between the schemes.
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
    // Each case uses a new fetcher. A failed ASSERT stops the loop, and SCOPED_TRACE names the
    // case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchResult result = QtHttpFetch().fetch(c.url);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.body, c.body);
    }
    // The first request to reach the secure server is the direct https case. at() throws if the
    // header is missing, which also fails the test.
    const auto requests = secure.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].headers.at("user-agent"), "VornicDesktopTicker/1.0");
}

TEST(QtHttpFetchSecure, RefusesAServerWhoseCertificateIsNotTrustedForItsName) {
    const TlsIdentity ours = makeTlsIdentity("127.0.0.1");
    const TlsIdentity elsewhere = makeTlsIdentity("elsewhere.test");
    // Only the elsewhere certificate is trusted. The first case has no trusted authority at all;
    // the second is trusted but was made for another name than 127.0.0.1.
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
        // The refusal comes during the handshake, before any HTTP request is written.
        EXPECT_TRUE(server.requests().empty()) << "nothing was asked of an unverified server";
    }
}

/// Runs this test program again to fetch `url` in a fresh process; what it says.
std::string fetchInAFreshProcess(const std::string& url) {
    // The child is this same executable, and main handles the flag before any test runs. So the
    // child's memory map shows only what its one fetch loaded, not what earlier tests in this
    // process loaded.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--fetch-and-tell-tls"), QString::fromStdString(url)});
    // The wait is bounded at 30 seconds. The trimmed standard output is compared word for word
    // with the two texts that fetchAndTellTls prints.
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

} // namespace
} // namespace ticker
