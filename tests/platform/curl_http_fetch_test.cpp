/*
 * Tests the libcurl-backed fetch against a local HTTP server run by the test support: bodies under
 * each way of sending them, the request it makes, which statuses count as success, redirect and
 * scheme limits, size limits, time-outs, cut bodies and failed connections. Each check builds a
 * fresh CurlHttpFetch, whose arguments, as these tests use them, bound the connect phase, the
 * whole fetch and the body's bytes. The fixture's server lives for one test, and a case serves its
 * path again before each fetch.
 */
#include "platform/qt/curl_http_fetch.h"

#include "tests/support/local_servers.h"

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

/// Every byte value, CR, LF and NUL among them, with a CR LF and a NUL at the end.
std::string binaryBody() {
    // 40 rounds of all 256 byte values give 10240 bytes; the three-byte tail makes 10243.
    std::string body;
    for (int round = 0; round < 40; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            body += static_cast<char>(byte);
        }
    }
    // The explicit count of 3 keeps the trailing NUL, which a plain string literal would end at.
    return body + std::string("\r\n\0", 3);
}

class CurlHttpFetchTest : public ::testing::Test {
  protected:
    LocalHttpServer server;
};

TEST_F(CurlHttpFetchTest, ReturnsTheBodyByteForByteHoweverItIsSent) {
    struct Case {
        const char* how;
        HttpReply reply;
    };
    const std::string body = binaryBody();
    // Without a length the body ends at the server's close; at 997 bytes per piece, 10243 bytes
    // arrive as ten full pieces and one of 273.
    const Case cases[] = {
        {"with a length", {.body = body}},
        {"ended by the close", {.body = body, .contentLength = false}},
        {"in small pieces", {.body = body, .dripBytes = 997, .dripPause = 1ms}},
        {"late", {.body = body, .delay = 100ms}},
    };
    for (const Case& c : cases) {
        server.serve("/news/rss.php", c.reply);
        const FetchResult result = CurlHttpFetch().fetch(server.url("/news/rss.php"));
        ASSERT_TRUE(result.ok) << c.how << ": " << result.error;
        EXPECT_EQ(result.body, body) << c.how;
    }
}

TEST_F(CurlHttpFetchTest, SendsAPlainGetNamingTheProgram) {
    server.serve("/news/rss.php", {.body = "<rss/>"});
    ASSERT_TRUE(CurlHttpFetch().fetch(server.url("/news/rss.php")).ok);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/news/rss.php");
    // Looked up by lower-case name, as the server's request record keys the headers.
    EXPECT_EQ(requests[0].headers.at("user-agent"), "VornicDesktopTicker/1.0");
}

TEST_F(CurlHttpFetchTest, OnlyA2xxFinalStatusIsASuccess) {
    struct Case {
        int status;
        bool ok;
    };
    // A 204 is given an empty body because it carries none; 304 is a final status with no target,
    // so it counts as a failure.
    const Case cases[] = {{200, true},  {203, true},  {204, true},  {304, false},
                          {403, false}, {404, false}, {500, false}, {503, false}};
    for (const Case& c : cases) {
        server.serve("/feed", {.status = c.status, .body = c.status == 204 ? "" : "page"});
        const FetchResult result = CurlHttpFetch().fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.status;
        if (!c.ok) {
            // A failed status must be named in the error text, and no body may be handed back.
            EXPECT_NE(result.error.find(std::to_string(c.status)), std::string::npos)
                << result.error;
            EXPECT_TRUE(result.body.empty());
        }
    }
}

TEST_F(CurlHttpFetchTest, FollowsUpToTenRedirectsAndNoMore) {
    // /hop0 -> /hop1 -> ... -> /hopN -> /feed, with every kind of redirect on the way.
    const int kinds[] = {301, 302, 303, 307, 308};
    // Hops 0 to 10 make eleven redirects, with the kind cycling through all five codes; /hop10
    // leads to /feed.
    for (int hop = 0; hop < 11; ++hop) {
        server.redirect("/hop" + std::to_string(hop),
                        hop == 10 ? "/feed" : "/hop" + std::to_string(hop + 1), kinds[hop % 5]);
    }
    server.serve("/feed", {.body = "the feed"});

    // From /hop1 it takes ten redirects to reach /feed, which is exactly the allowed number.
    const FetchResult tenHops = CurlHttpFetch().fetch(server.url("/hop1"));
    ASSERT_TRUE(tenHops.ok) << tenHops.error;
    EXPECT_EQ(tenHops.body, "the feed");

    // From /hop0 it would take eleven, one past the limit.
    const FetchResult elevenHops = CurlHttpFetch().fetch(server.url("/hop0"));
    EXPECT_FALSE(elevenHops.ok);
    EXPECT_NE(elevenHops.error.find("redirects"), std::string::npos) << elevenHops.error;
}

TEST_F(CurlHttpFetchTest, ARedirectLoopFailsAfterABoundedNumberOfRequests) {
    server.redirect("/a", "/b");
    // /b answers with an absolute address and /a with a relative one, so the loop covers both
    // forms.
    server.redirect("/b", server.url("/a"));
    const FetchResult result = CurlHttpFetch().fetch(server.url("/a"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("redirects"), std::string::npos) << result.error;
    // Ten redirects followed means at most eleven requests in all.
    EXPECT_LE(server.requests().size(), 11u);
}

TEST_F(CurlHttpFetchTest, FetchesOnlyHttpAndHttpsAddressesAlsoAfterARedirect) {
    const std::string local = "file:///etc/hostname";
    server.redirect("/to-file", local);
    server.redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/feed");
    // Each bad address is refused directly and after a redirect: a file path, an empty string,
    // text that is no address, and a redirect to file or ftp.
    const std::string addresses[] = {local, "", "no address", server.url("/to-file"),
                                     server.url("/to-ftp")};
    for (const std::string& address : addresses) {
        const FetchResult result = CurlHttpFetch().fetch(address);
        EXPECT_FALSE(result.ok) << address;
        EXPECT_TRUE(result.body.empty()) << address;
        EXPECT_FALSE(result.error.empty()) << address;
    }
}

TEST_F(CurlHttpFetchTest, ABodyOverTheLimitFailsWhetherAnnouncedOrNot) {
    struct Case {
        std::size_t bytes;
        bool contentLength;
        bool ok;
    };
    // With a limit of 1000 bytes, exactly 1000 passes and 1001 fails, whether or not the length is
    // announced; an empty unannounced body passes.
    const Case cases[] = {{1000, true, true},
                          {1000, false, true},
                          {1001, true, false},
                          {1001, false, false},
                          {0, false, true}};
    for (const Case& c : cases) {
        server.serve("/feed",
                     {.body = std::string(c.bytes, 'x'), .contentLength = c.contentLength});
        const FetchResult result = CurlHttpFetch(5s, 15s, 1000).fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.bytes << (c.contentLength ? " announced" : " unannounced");
        if (c.ok) {
            EXPECT_EQ(result.body.size(), c.bytes);
        } else {
            EXPECT_NE(result.error.find("larger than 1000 bytes"), std::string::npos)
                << result.error;
        }
    }
}

TEST_F(CurlHttpFetchTest, TheDefaultLimitIsSixteenMebibytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string piece(64 * 1024, 'n');
    // 16 MiB divided by 64 KiB gives 256 repeats, exactly 16777216 bytes.
    server.serve("/exact", {.body = piece, .repeat = 16 * kMiB / piece.size()});
    // The header announces one byte past the limit, so the fetch can reject the body from the
    // announcement alone.
    server.serve("/over", {.headers = {{"Content-Length", std::to_string(16 * kMiB + 1)}},
                           .body = piece,
                           .repeat = 16 * kMiB / piece.size() + 1});

    const FetchResult exact = CurlHttpFetch().fetch(server.url("/exact"));
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), 16 * kMiB);
    const FetchResult over = CurlHttpFetch().fetch(server.url("/over"));
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.error.find("larger than 16777216 bytes"), std::string::npos) << over.error;
}

TEST_F(CurlHttpFetchTest, AnEndlessBodyIsCutOffAtTheLimitNotReadToItsEnd) {
    // 200 MB without a length; the fetch must stop taking it right after 64 KiB.
    const std::string piece(64 * 1024, 'z');
    // 3200 pieces of 64 KiB make 209715200 bytes, sent without a length.
    server.serve("/endless", {.body = piece, .repeat = 3200, .contentLength = false});
    const FetchResult result = CurlHttpFetch(5s, 15s, 64 * 1024).fetch(server.url("/endless"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("larger than"), std::string::npos) << result.error;
    // Waits until the server has seen the connection end, so the count of bytes sent is final.
    ASSERT_TRUE(test::waitUntil([&] { return server.ended() == 1; }, 10s));
    // What the system's socket buffers took before the client went, far below the whole.
    EXPECT_LT(server.bodyBytesSent(), 40u * 1024 * 1024);
}

TEST_F(CurlHttpFetchTest, GivesUpAtTheTotalTimeOutOnASilentOrCrawlingServer) {
    server.serve("/silent", {.silent = true});
    server.serve("/crawl", {.body = std::string(200, 'c'), .dripBytes = 1, .dripPause = 50ms});
    for (const char* target : {"/silent", "/crawl"}) {
        // The total bound is 300 ms. The crawling body of 200 bytes at one byte per 50 ms needs 10
        // s, so the total time-out fires even while data keeps flowing.
        const FetchResult result = CurlHttpFetch(5s, 300ms).fetch(server.url(target));
        EXPECT_FALSE(result.ok) << target;
        EXPECT_NE(result.error.find("timed out waiting for the server"), std::string::npos)
            << result.error;
    }
}

TEST_F(CurlHttpFetchTest, ABodyCutShortByTheServerFails) {
    // The server closes after 1000 of the 5000 body bytes it announced.
    server.serve("/cut", {.body = std::string(5000, 'b'), .closeAfterBodyBytes = 1000});
    const FetchResult result = CurlHttpFetch().fetch(server.url("/cut"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("before the whole body"), std::string::npos) << result.error;
}

TEST(CurlHttpFetch, ARefusedConnectionFails) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/feed";
    const FetchResult result = CurlHttpFetch().fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("could not connect"), std::string::npos) << result.error;
}

/// A listener whose queue of unaccepted connections is full, so that the system drops
/// further connection attempts and they hang until the client gives up.
class FullListener {
  public:
    // Binds to port 0 and reads back the port the system chose. The listener never accepts, so the
    // two queued connects fill its backlog.
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs the buffer's size in and writes the address's size back.
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener_, 0);
        // getsockname fills in the port in network byte order.
        port_ = ntohs(address.sin_port);
        // With a backlog of 0 the queue holds one connection; fill it.
        for (int i = 0; i < 2; ++i) {
            // Non-blocking, so a connect the full queue leaves hanging does not stall the
            // constructor.
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            clients_.push_back(client);
        }
    }
    // Closes the queued clients before the listener.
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

TEST(CurlHttpFetch, GivesUpAtTheConnectTimeOutWhenNoConnectionComesAbout) {
    FullListener full;
    const std::string url = "http://127.0.0.1:" + std::to_string(full.port()) + "/feed";
    // A 300 ms connect bound under a 30 s total, so only the connect phase can time out.
    const FetchResult result = CurlHttpFetch(300ms, 30s).fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("timed out connecting"), std::string::npos) << result.error;
}

} // namespace
} // namespace ticker
