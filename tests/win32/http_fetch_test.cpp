#include "platform/win32/win32_http_fetch.h"

#include "tests/support/local_servers.h"
#include "tests/win32/win32_test_support.h"

#include <winsock2.h>

#include <gtest/gtest.h>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::LocalHttpServer;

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

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class Win32HttpFetchTest : public ::testing::Test {
  protected:
    LocalHttpServer server;
};

TEST_F(Win32HttpFetchTest, ReturnsTheBodyByteForByteHoweverItIsSent) {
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
        {"gzip named but not asked for", {.headers = {{"Content-Encoding", "gzip"}}, .body = body}},
    };
    for (const Case& c : cases) {
        server.serve("/news/rss.php", c.reply);
        const FetchResult result = Win32HttpFetch().fetch(server.url("/news/rss.php"));
        ASSERT_TRUE(result.ok) << c.how << ": " << result.error;
        EXPECT_EQ(result.body, body) << c.how;
    }
}

TEST_F(Win32HttpFetchTest, SendsAPlainGetNamingTheProgramAskingForTheBodyAsItIs) {
    server.serve("/news/rss.php?x=1", {.headers = {{"Set-Cookie", "id=1"}}, .body = "<rss/>"});
    ASSERT_TRUE(Win32HttpFetch().fetch(server.url("/news/rss.php?x=1")).ok);
    ASSERT_TRUE(Win32HttpFetch().fetch(server.url("/news/rss.php?x=1")).ok);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const test::HttpRequest& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/news/rss.php?x=1");
        EXPECT_EQ(request.headers.at("user-agent"), "VornicDesktopTicker/1.0");
        EXPECT_EQ(request.headers.at("accept-encoding"), "identity");
        EXPECT_EQ(request.headers.count("cookie"), 0u) << "no cookie is kept";
    }
}

TEST_F(Win32HttpFetchTest, OnlyA2xxFinalStatusIsASuccess) {
    struct Case {
        int status;
        bool ok;
    };
    const Case cases[] = {{200, true},  {203, true},  {204, true},  {304, false},
                          {403, false}, {404, false}, {500, false}, {503, false}};
    for (const Case& c : cases) {
        server.serve("/feed", {.status = c.status, .body = c.status == 204 ? "" : "page"});
        const FetchResult result = Win32HttpFetch().fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(result.error,
                      "the server answered with HTTP status " + std::to_string(c.status));
            EXPECT_TRUE(result.body.empty());
        }
    }
}

TEST_F(Win32HttpFetchTest, FollowsUpToTenRedirectsAndNoMore) {
    // /hop0 -> /hop1 -> ... -> /hopN -> /feed, with every kind of redirect on the way.
    const int kinds[] = {301, 302, 303, 307, 308};
    for (int hop = 0; hop < 11; ++hop) {
        server.redirect("/hop" + std::to_string(hop),
                        hop == 10 ? "/feed" : "/hop" + std::to_string(hop + 1), kinds[hop % 5]);
    }
    server.serve("/feed", {.body = "the feed"});

    const FetchResult tenHops = Win32HttpFetch().fetch(server.url("/hop1"));
    ASSERT_TRUE(tenHops.ok) << tenHops.error;
    EXPECT_EQ(tenHops.body, "the feed");

    const FetchResult elevenHops = Win32HttpFetch().fetch(server.url("/hop0"));
    EXPECT_FALSE(elevenHops.ok);
    EXPECT_EQ(elevenHops.error, "too many redirects (more than 10)");
}

TEST_F(Win32HttpFetchTest, ARedirectLoopFailsAfterABoundedNumberOfRequests) {
    server.redirect("/a", "/b");
    server.redirect("/b", server.url("/a"));
    const FetchResult result = Win32HttpFetch().fetch(server.url("/a"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("redirects"), std::string::npos) << result.error;
    EXPECT_LE(server.requests().size(), 11u);
}

TEST(Win32HttpFetchRedirect, RelativeAddressesAreResolvedAsABrowserDoes) {
    struct Case {
        const wchar_t* location;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"http://other.example/feed", L"http://other.example/feed"},
        {L"/top", L"http://news.example:8080/top"},
        {L"sibling?x=1", L"http://news.example:8080/news/sibling?x=1"},
        {L"../up", L"http://news.example:8080/up"},
        {L"//cdn.example/f", L"http://cdn.example/f"},
        {L"https://secure.example/", L"https://secure.example/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32HttpFetch::redirectTarget(L"http://news.example:8080/news/rss.php?a=b",
                                                 c.location),
                  std::wstring(c.target))
            << std::string(c.location, c.location + std::wcslen(c.location));
    }
    EXPECT_EQ(Win32HttpFetch::redirectTarget(L"http://news.example/", L""), std::nullopt);
}

TEST_F(Win32HttpFetchTest, FetchesOnlyHttpAndHttpsAddressesAlsoAfterARedirect) {
    server.redirect("/to-file", "file:///C:/windows/win.ini");
    server.redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/feed");
    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {
        {"file:///C:/windows/win.ini", "only http and https addresses are fetched"},
        {"", "not a valid address: it is empty"},
        {"no address", "only http and https addresses are fetched"},
        {"http://", "not a valid address"},
        {server.url("/to-file"), "only http and https addresses are fetched"},
        {server.url("/to-ftp"), "only http and https addresses are fetched"},
    };
    for (const Case& c : cases) {
        const FetchResult result = Win32HttpFetch().fetch(c.address);
        EXPECT_FALSE(result.ok) << c.address;
        EXPECT_TRUE(result.body.empty()) << c.address;
        EXPECT_TRUE(startsWith(result.error, c.error)) << c.address << ": " << result.error;
    }
    EXPECT_EQ(server.requests().size(), 2u) << "only the two redirects were asked for";
}

TEST_F(Win32HttpFetchTest, ABodyOverTheLimitFailsWhetherAnnouncedOrNot) {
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
        const FetchResult result = Win32HttpFetch(5s, 15s, 1000).fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.bytes << (c.contentLength ? " announced" : " unannounced");
        if (c.ok) {
            EXPECT_EQ(result.body.size(), c.bytes);
        } else {
            EXPECT_EQ(result.error, "the response is larger than 1000 bytes");
        }
    }
}

TEST_F(Win32HttpFetchTest, TheDefaultLimitIsSixteenMebibytesAndALengthOverItIsNotRead) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string piece(64 * 1024, 'n');
    server.serve("/exact", {.body = piece, .repeat = 16 * kMiB / piece.size()});
    server.serve("/over", {.headers = {{"Content-Length", std::to_string(16 * kMiB + 1)}},
                           .body = piece,
                           .repeat = 16 * kMiB / piece.size() + 1});

    const FetchResult exact = Win32HttpFetch().fetch(server.url("/exact"));
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), 16 * kMiB);
    const std::uint64_t sentBefore = server.bodyBytesSent();
    const FetchResult over = Win32HttpFetch().fetch(server.url("/over"));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "the response is larger than 16777216 bytes");
    ASSERT_TRUE(test::waitUntil([&] { return server.ended() == 2; }, 10s));
    // What the system's socket buffers took before the client went, far below the whole.
    EXPECT_LT(server.bodyBytesSent() - sentBefore, 8 * kMiB);
}

TEST_F(Win32HttpFetchTest, AnEndlessBodyIsCutOffAtTheLimitNotReadToItsEnd) {
    // 200 MB without a length; the fetch must stop taking it right after 64 KiB.
    const std::string piece(64 * 1024, 'z');
    server.serve("/endless", {.body = piece, .repeat = 3200, .contentLength = false});
    const FetchResult result = Win32HttpFetch(5s, 15s, 64 * 1024).fetch(server.url("/endless"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the response is larger than 65536 bytes");
    ASSERT_TRUE(test::waitUntil([&] { return server.ended() == 1; }, 10s));
    EXPECT_LT(server.bodyBytesSent(), 40u * 1024 * 1024);
}

TEST_F(Win32HttpFetchTest, GivesUpAtTheTotalTimeOutOnASilentOrCrawlingServer) {
    server.serve("/silent", {.silent = true});
    server.serve("/crawl", {.body = std::string(200, 'c'), .dripBytes = 1, .dripPause = 50ms});
    for (const char* target : {"/silent", "/crawl"}) {
        const auto started = std::chrono::steady_clock::now();
        const FetchResult result = Win32HttpFetch(5s, 300ms).fetch(server.url(target));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(result.ok) << target;
        EXPECT_TRUE(startsWith(result.error,
                               "timed out waiting for the server: no whole answer within 300 ms"))
            << target << ": " << result.error;
        EXPECT_GE(took, 300ms) << target;
    }
}

TEST_F(Win32HttpFetchTest, ABodyCutShortByTheServerFails) {
    server.serve("/cut", {.body = std::string(5000, 'b'), .closeAfterBodyBytes = 1000});
    const FetchResult result = Win32HttpFetch().fetch(server.url("/cut"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(
        startsWith(result.error, "the server closed the connection before the whole body came"))
        << result.error;
}

TEST(Win32HttpFetch, ARefusedConnectionFails) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/feed";
    const FetchResult result = Win32HttpFetch().fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(startsWith(result.error, "could not connect (refused or unreachable): 127.0.0.1:"))
        << result.error;
}

TEST(Win32HttpFetch, AnHttpsAddressOfAServerThatSpeaksNoTlsFailsInItsHandshake) {
    // No secure server runs on Windows here (the loopback server's TLS is OpenSSL's, on
    // Linux): the secure path is shown up to its handshake with a plain server, which waits
    // for a request it never gets. The handshake is part of the connection's time.
    // The fetcher outlives the server: the server's end ends the handshake that the fetch
    // gave up on, and the fetcher waits for its worker before the process may end.
    Win32HttpFetch fetcher(1s, 5s);
    LocalHttpServer plain;
    plain.serve("/news/rss.php", {.body = "<rss/>"});
    std::string url = plain.url("/news/rss.php");
    url.replace(0, 4, "https");
    const FetchResult result = fetcher.fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.empty());
    EXPECT_TRUE(startsWith(result.error, "timed out connecting: no connection to 127.0.0.1:") ||
                startsWith(result.error, "the secure connection failed"))
        << result.error;
    EXPECT_TRUE(plain.requests().empty()) << "nothing was asked in plain text";
}

/// A listener whose queue of unaccepted connections is full, so that the system drops
/// further connection attempts and they hang until the client gives up.
class FullListener {
  public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener_, 0);
        port_ = ntohs(address.sin_port);
        // With a backlog of 0 the queue holds one connection; fill it.
        for (int i = 0; i < 2; ++i) {
            const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ::ioctlsocket(client, FIONBIO, &nonBlocking);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            clients_.push_back(client);
        }
    }
    ~FullListener() {
        for (const SOCKET client : clients_) {
            ::closesocket(client);
        }
        ::closesocket(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::vector<SOCKET> clients_;
};

TEST(Win32HttpFetch, GivesUpAtTheConnectTimeOutWhenNoConnectionComesAbout) {
    // A refused port serves to start Winsock for the listener below.
    test::refusedPort();
    FullListener full;
    const std::string url = "http://127.0.0.1:" + std::to_string(full.port()) + "/feed";
    const FetchResult result = Win32HttpFetch(300ms, 30s).fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "timed out connecting: no connection to 127.0.0.1:" +
                                std::to_string(full.port()) + " within 300 ms");
}

} // namespace
} // namespace ticker
