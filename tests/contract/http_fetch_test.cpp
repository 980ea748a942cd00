// The download against HTTP servers on the loopback: the body byte for byte, the request, the
// statuses, the redirects, the size limit, the time-outs and the failures' texts.
#include "tests/contract/service_factories.h"
#include "tests/support/local_servers.h"

#include <gtest/gtest.h>

#include <string>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

// Compares only the first start.size() characters of text, so an error text passes when it begins
// with the expected words, whatever detail a platform adds after them; a text shorter than start
// never passes.
bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Each call makes a fresh fetcher with the default connect time-out, total time-out and size
// limit; tests that need other limits, or two calls on one fetcher, make their own.
FetchResult fetch(const std::string& url) {
    return makeHttpFetch()->fetch(url);
}

// Each test gets its own loopback server as a member, built before the test body runs and gone
// after it, so replies and recorded requests never carry over between tests.
class HttpFetchContract : public ::testing::Test {
  protected:
    LocalHttpServer server;
};

TEST_F(HttpFetchContract, ReturnsTheBodyByteForByteHoweverItIsSent) {
    struct Case {
        const char* how;
        HttpReply reply;
    };
    const std::string body = binaryBody();
    // Every case serves the same path again, replacing the previous reply. "In small pieces" sends
    // 997 bytes at a time with 1 ms between pieces. The gzip case expects the body back unchanged,
    // so a Content-Encoding the fetcher did not ask for must not be decoded.
    const Case cases[] = {
        {"with a length", {.body = body}},
        {"ended by the close", {.body = body, .contentLength = false}},
        {"in small pieces", {.body = body, .dripBytes = 997, .dripPause = 1ms}},
        {"late", {.body = body, .delay = 100ms}},
        {"gzip named but not asked for", {.headers = {{"Content-Encoding", "gzip"}}, .body = body}},
    };
    for (const Case& c : cases) {
        server.serve("/news/rss.php", c.reply);
        const FetchResult result = fetch(server.url("/news/rss.php"));
        // ASSERT stops at the first failing case, and the message names that case through c.how.
        ASSERT_TRUE(result.ok) << c.how << ": " << result.error;
        EXPECT_EQ(result.body, body) << c.how;
    }
}

TEST_F(HttpFetchContract, SendsAPlainGetNamingTheProgramAskingForTheBodyAsItIs) {
    server.serve("/news/rss.php?x=1", {.headers = {{"Set-Cookie", "id=1"}}, .body = "<rss/>"});
    const auto fetcher = makeHttpFetch();
    // Both fetches use one fetcher, so if the fetcher kept cookies, the second request would carry
    // the cookie that the first reply set.
    ASSERT_TRUE(fetcher->fetch(server.url("/news/rss.php?x=1")).ok);
    ASSERT_TRUE(fetcher->fetch(server.url("/news/rss.php?x=1")).ok);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const HttpRequest& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/news/rss.php?x=1");
        // Header names are looked up in lower case; at() throws when a header is absent, which
        // fails the test.
        EXPECT_EQ(request.headers.at("user-agent"), "VornicDesktopTicker/1.0");
        EXPECT_EQ(request.headers.at("accept-encoding"), "identity");
        EXPECT_EQ(request.headers.count("cookie"), 0u) << "no cookie is kept";
    }
}

TEST_F(HttpFetchContract, OnlyA2xxFinalStatusIsASuccess) {
    struct Case {
        int status;
        bool ok;
    };
    // 304 is listed as a failure although it is not an error status; 204 is a success with an
    // empty body.
    const Case cases[] = {{200, true},  {203, true},  {204, true},  {304, false},
                          {403, false}, {404, false}, {500, false}, {503, false}};
    for (const Case& c : cases) {
        server.serve("/feed", {.status = c.status, .body = c.status == 204 ? "" : "page"});
        const FetchResult result = fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(result.error,
                      "the server answered with HTTP status " + std::to_string(c.status));
            // On a failing status the body stays empty, even though the server sent "page".
            EXPECT_TRUE(result.body.empty());
        }
    }
}

TEST_F(HttpFetchContract, FollowsUpToTenRedirectsAndNoMore) {
    // /hop0 -> /hop1 -> ... -> /hopN -> /feed, with every kind of redirect on the way.
    const int kinds[] = {301, 302, 303, 307, 308};
    // Builds /hop0 through /hop10, where /hop10 leads to /feed; hop % 5 cycles the kinds, so /hop0
    // answers 301, /hop1 302 and so on to /hop4 308, then again from /hop5 301.
    for (int hop = 0; hop < 11; ++hop) {
        server.redirect("/hop" + std::to_string(hop),
                        hop == 10 ? "/feed" : "/hop" + std::to_string(hop + 1), kinds[hop % 5]);
    }
    server.serve("/feed", {.body = "the feed"});

    // From /hop1 there are exactly ten redirects (/hop1 to /hop10) before /feed, the most allowed;
    // from /hop0 there are eleven, one too many.
    const FetchResult tenHops = fetch(server.url("/hop1"));
    ASSERT_TRUE(tenHops.ok) << tenHops.error;
    EXPECT_EQ(tenHops.body, "the feed");

    const FetchResult elevenHops = fetch(server.url("/hop0"));
    EXPECT_FALSE(elevenHops.ok);
    EXPECT_EQ(elevenHops.error, "too many redirects (more than 10)");
}

TEST_F(HttpFetchContract, ARelativeRedirectIsResolvedAgainstTheAddressItCameFrom) {
    struct Case {
        const char* location;
        const char* target;
    };
    // The address redirected from is /news/rss.php?a=b. "sibling?x=1" replaces the last path
    // segment and drops the old query, giving /news/sibling?x=1, and "../up" climbs from /news/ to
    // /up.
    const Case cases[] = {
        {"/top", "/top"},
        {"sibling?x=1", "/news/sibling?x=1"},
        {"../up", "/up"},
    };
    for (const Case& c : cases) {
        // The same path is redirected anew in each case, and the reply of the target doubles as
        // its body.
        server.redirect("/news/rss.php?a=b", c.location);
        server.serve(c.target, {.body = c.target});
        const FetchResult result = fetch(server.url("/news/rss.php?a=b"));
        ASSERT_TRUE(result.ok) << c.location << ": " << result.error;
        EXPECT_EQ(result.body, c.target) << c.location;
    }
}

TEST_F(HttpFetchContract, ARedirectLoopFailsAfterABoundedNumberOfRequests) {
    server.redirect("/a", "/b");
    // /b redirects with an absolute address and /a with a relative one, so the loop mixes both
    // forms.
    server.redirect("/b", server.url("/a"));
    const FetchResult result = fetch(server.url("/a"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "too many redirects (more than 10)");
    // Eleven requests means the first one plus the ten followed redirects; the eleventh redirect
    // is not followed.
    EXPECT_LE(server.requests().size(), 11u);
}

TEST_F(HttpFetchContract, FetchesOnlyHttpAndHttpsAddressesAlsoAfterARedirect) {
    const std::string file = "file:///news/news.txt";
    // The ftp address points at the test server's own port, so if the fetcher asked for it anyway,
    // the request count checked below would grow.
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/feed";
    server.redirect("/to-file", file);
    server.redirect("/to-ftp", ftp);
    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {
        {file, "only http and https addresses are fetched: " + file},
        {"", "not a valid address: it is empty"},
        {"no address", "only http and https addresses are fetched: no address"},
        {"http://", "not a valid address"},
        {server.url("/to-file"), "only http and https addresses are fetched: " +
                                     server.url("/to-file") + " redirects to " + file},
        {server.url("/to-ftp"), "only http and https addresses are fetched: " +
                                    server.url("/to-ftp") + " redirects to " + ftp},
    };
    for (const Case& c : cases) {
        const FetchResult result = fetch(c.address);
        EXPECT_FALSE(result.ok) << c.address;
        EXPECT_TRUE(result.body.empty()) << c.address;
        EXPECT_TRUE(startsWith(result.error, c.error)) << c.address << ": " << result.error;
    }
    // Only /to-file and /to-ftp reach the server: the bad addresses fail before any connection,
    // and a redirect to them is not followed.
    EXPECT_EQ(server.requests().size(), 2u) << "only the two redirects were asked for";
}

TEST_F(HttpFetchContract, ABodyOverTheLimitFailsWhetherAnnouncedOrNot) {
    struct Case {
        std::size_t bytes;
        bool contentLength;
        bool ok;
    };
    // With a limit of 1000 bytes, exactly 1000 passes and 1001 fails, both with and without a
    // Content-Length; an empty body without a length passes.
    const Case cases[] = {{1000, true, true},
                          {1000, false, true},
                          {1001, true, false},
                          {1001, false, false},
                          {0, false, true}};
    for (const Case& c : cases) {
        server.serve("/feed",
                     {.body = std::string(c.bytes, 'x'), .contentLength = c.contentLength});
        // The arguments are the connect time-out, the total time-out and the largest body taken.
        const FetchResult result = makeHttpFetch(5s, 15s, 1000)->fetch(server.url("/feed"));
        EXPECT_EQ(result.ok, c.ok) << c.bytes << (c.contentLength ? " announced" : " unannounced");
        if (c.ok) {
            EXPECT_EQ(result.body.size(), c.bytes);
        } else {
            EXPECT_EQ(result.error, "the response is larger than 1000 bytes");
        }
    }
}

TEST_F(HttpFetchContract, TheDefaultLimitIsSixteenMebibytesAndALengthOverItIsNotRead) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string piece(64 * 1024, 'n');
    // 256 pieces of 64 KiB make exactly 16 MiB (16777216 bytes). /over announces one byte more and
    // sends one piece more.
    server.serve("/exact", {.body = piece, .repeat = 16 * kMiB / piece.size()});
    server.serve("/over", {.headers = {{"Content-Length", std::to_string(16 * kMiB + 1)}},
                           .body = piece,
                           .repeat = 16 * kMiB / piece.size() + 1});

    const FetchResult exact = fetch(server.url("/exact"));
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), 16 * kMiB);
    // Taken after the first fetch, so the difference below counts only what /over sent.
    const std::uint64_t sentBefore = server.bodyBytesSent();
    const FetchResult over = fetch(server.url("/over"));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "the response is larger than 16777216 bytes");
    // Both connections must be over before the bytes are counted, or the count could still grow.
    ASSERT_TRUE(waitUntil([&] { return server.ended() == 2; }, 10s));
    // What the system's socket buffers took before the client went, far below the whole.
    EXPECT_LT(server.bodyBytesSent() - sentBefore, 8 * kMiB);
}

TEST_F(HttpFetchContract, AnEndlessBodyIsCutOffAtTheLimitNotReadToItsEnd) {
    // 200 MB without a length; the fetch must stop taking it right after 64 KiB.
    const std::string piece(64 * 1024, 'z');
    // 3200 pieces of 64 KiB make 209715200 bytes, sent without a Content-Length.
    server.serve("/endless", {.body = piece, .repeat = 3200, .contentLength = false});
    const FetchResult result = makeHttpFetch(5s, 15s, 64 * 1024)->fetch(server.url("/endless"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the response is larger than 65536 bytes");
    ASSERT_TRUE(waitUntil([&] { return server.ended() == 1; }, 10s));
    // What the system's socket buffers took before the client went, far below the whole.
    EXPECT_LT(server.bodyBytesSent(), 40u * 1024 * 1024);
}

TEST_F(HttpFetchContract, GivesUpAtTheTotalTimeOutOnASilentOrCrawlingServer) {
    // /silent never answers. /crawl sends 200 bytes one at a time with 50 ms between them, about
    // 10 s in all, far beyond the 300 ms total.
    server.serve("/silent", {.silent = true});
    server.serve("/crawl", {.body = std::string(200, 'c'), .dripBytes = 1, .dripPause = 50ms});
    for (const char* target : {"/silent", "/crawl"}) {
        const auto started = std::chrono::steady_clock::now();
        // A connect time-out of 5 s leaves only the total time-out of 300 ms to end either fetch.
        const FetchResult result = makeHttpFetch(5s, 300ms)->fetch(server.url(target));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(result.ok) << target;
        EXPECT_TRUE(startsWith(result.error,
                               "timed out waiting for the server: no whole answer within 300 ms ("))
            << target << ": " << result.error;
        // The fetch must not give up before its time-out.
        EXPECT_GE(took, 300ms) << target;
    }
}

TEST_F(HttpFetchContract, ABodyCutShortByTheServerFails) {
    // The reply announces 5000 bytes but the server closes after 1000; the error names both
    // counts.
    server.serve("/cut", {.body = std::string(5000, 'b'), .closeAfterBodyBytes = 1000});
    const FetchResult result = fetch(server.url("/cut"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "the server closed the connection before the whole body came: 1000 of 5000 bytes");
}

TEST_F(HttpFetchContract, ARefusedConnectionFails) {
    const std::string refused = "127.0.0.1:" + std::to_string(refusedPort());
    // The error names the host and port, followed by a detail in parentheses, so only its start is
    // checked.
    const FetchResult result = fetch("http://" + refused + "/feed");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(
        startsWith(result.error, "could not connect (refused or unreachable): " + refused + " ("))
        << result.error;
}

TEST_F(HttpFetchContract, GivesUpAtTheConnectTimeOutWhenNoConnectionComesAbout) {
    FullListener full;
    const std::string unanswered = "127.0.0.1:" + std::to_string(full.port());
    // The total time-out of 30 s is far longer than the 300 ms connect time-out, so only the
    // connect time-out can end this fetch.
    const FetchResult result = makeHttpFetch(300ms, 30s)->fetch("http://" + unanswered + "/feed");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "timed out connecting: no connection to " + unanswered + " within 300 ms");
}

TEST_F(HttpFetchContract, AnHttpsAddressOfAServerThatSpeaksNoTlsFailsInItsHandshake) {
    // A plain server waits for a request it never gets: the secure path is shown up to its
    // handshake, whose time is part of the connection's. The fetcher outlives the server: the
    // server's end ends a handshake that the fetch gave up on, and a fetcher may wait for
    // what it left running before it goes.
    const auto fetcher = makeHttpFetch(1s, 5s);
    LocalHttpServer plain;
    plain.serve("/news/rss.php", {.body = "<rss/>"});
    std::string url = plain.url("/news/rss.php");
    // Replaces the leading "http" with "https", keeping host, port and path, so the fetch tries a
    // TLS handshake with a plain server.
    url.replace(0, 4, "https");
    const FetchResult result = fetcher->fetch(url);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.empty());
    // Either text is accepted, because the handshake's time counts toward the connect time-out of
    // 1 s.
    EXPECT_TRUE(startsWith(result.error, "timed out connecting: no connection to 127.0.0.1:") ||
                startsWith(result.error, "the secure connection failed: 127.0.0.1:"))
        << result.error;
    EXPECT_TRUE(plain.requests().empty()) << "nothing was asked in plain text";
}

} // namespace
} // namespace ticker::test
