// The loopback servers that the platform tests stand on, over the system's own sockets
// (BSD sockets, or Winsock on Windows).
#include "tests/support/local_servers.h"

#include <gtest/gtest.h>
#include <thread>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::exchangeOnLoopback;

// The server answers a scripted target with its reply, adding Content-Length and 'Connection:
// close' after the scripted headers, and any other target with 404. It records each request with
// header names lower-cased, so 'X-Probe' is read back as 'x-probe'.
TEST(LoopbackServers, TheHttpServerAnswersEachTargetAsScriptedAndRecordsTheRequests) {
    test::LocalHttpServer server;
    server.serve("/news/rss.php", test::HttpReply{200, {{"Content-Type", "text/xml"}}, "<rss/>"});
    const struct {
        const char* name;
        const char* target;
        const char* answerStart;
        const char* answerEnd;
    } cases[] = {
        {"a served target", "/news/rss.php", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n",
         "Content-Length: 6\r\nConnection: close\r\n\r\n<rss/>"},
        {"an unknown target", "/elsewhere", "HTTP/1.1 404 Not Found\r\n", "\r\n\r\nnot found\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = exchangeOnLoopback(
            server.port(),
            std::string("GET ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Probe: 1\r\n\r\n",
            10s);
        // rfind from position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << c.name << ":\n" << answer;
        EXPECT_TRUE(answer.ends_with(c.answerEnd)) << c.name << ":\n" << answer;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].target, "/elsewhere");
    EXPECT_EQ(requests[1].headers.at("x-probe"), "1");
    // The server's count of ended connections may lag the client's read, so it is awaited rather
    // than read once.
    EXPECT_TRUE(test::waitUntil([&] { return server.ended() == 2; }, 10s));
}

TEST(LoopbackServers, TheDaytimeServerSendsItsPacketsInOrderAndCloses) {
    // The reply is given in two pieces, and the exchange must return them joined, in order, with
    // nothing else.
    test::LocalDaytimeServer server(
        test::DaytimeReply{{"\n61234 26-12-12 ", "23:59:58 00 0 0 501.2 UTC(NIST) *\n"}, 20ms});
    EXPECT_EQ(exchangeOnLoopback(server.port(), "", 10s),
              "\n61234 26-12-12 23:59:58 00 0 0 501.2 UTC(NIST) *\n");
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByPeer() == 1; }, 10s));
}

TEST(LoopbackServers, StoppingEndsAConnectionThatWaitsForItsPeer) {
    std::string answer = "not yet";
    std::thread client;
    {
        test::LocalHttpServer server;
        // A silent reply never answers, so only the server stopping at the end of this block can
        // end the connection; the client would otherwise wait its full 60 s.
        server.serve("/silent", test::HttpReply{.silent = true});
        client = std::thread([&, port = server.port()] {
            answer = exchangeOnLoopback(port, "GET /silent HTTP/1.1\r\n\r\n", 60s);
        });
        // Waiting for the recorded request makes sure the connection is open before the server is
        // destroyed.
        EXPECT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }, 10s));
    } // the server stops here, with the connection still waiting for the client
    // Joined before answer is read, since the client thread writes it through the reference
    // capture.
    client.join();
    EXPECT_EQ(answer, "") << "the client saw the connection end without an answer";
}

} // namespace
} // namespace ticker
