// The Daytime socket against Daytime servers on the loopback: the reply read whole, data kept
// over the server's close, the handler gate, close and connect at any moment, failures
// without an event.
#include "platform/handler_gate.h"
#include "tests/contract/service_factories.h"
#include "tests/support/local_servers.h"

#include <gtest/gtest.h>

#include <vector>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

const std::string kReply = "\n61000 26-12-06 12:34:56 00 0 0  50.0 UTC(NIST) * \n";

/// Runs the event loop for a while in which an event that must not come would show.
void giveEventsTheirChance() {
    startYardstick(10ms)->waitTicks(30);
}

/// A socket whose arrival events are recorded: the byte counts they carried.
class TcpSocketContract : public ::testing::Test {
  protected:
    TcpSocketContract() {
        socket.onDataArrival([this](std::int32_t bytesTotal) { arrivals.push_back(bytesTotal); });
    }

    void query(std::int32_t port, const std::string& host = "127.0.0.1") {
        socket.close();
        socket.setRemoteHost(host);
        socket.setRemotePort(port);
        socket.connect();
    }

    std::unique_ptr<TcpSocket> owned = makeTcpSocket();
    TcpSocket& socket = *owned;
    std::vector<std::int32_t> arrivals;
};

TEST_F(TcpSocketContract, TheReplyArrivesAndIsReadWholeAsTheDaytimeQueryReadsIt) {
    LocalDaytimeServer server({.packets = {kReply}});
    std::string read;
    socket.onDataArrival([&](std::int32_t bytesTotal) {
        arrivals.push_back(bytesTotal);
        read = socket.getData();
        socket.close();
    });
    query(server.port());
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(read, kReply);
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});

    // The same socket serves the next query, by a host name this time: the name may stand
    // for an IPv6 address first, where nothing listens, then the IPv4 one.
    read.clear();
    query(server.port(), "localhost");
    ASSERT_TRUE(runEventsUntil([&] { return arrivals.size() == 2; }));
    EXPECT_EQ(read, kReply);
}

TEST_F(TcpSocketContract, DataKeptUnreadSurvivesTheServersCloseAndComesOutOnce) {
    const std::string first = kReply.substr(0, 10);
    const std::string second = kReply.substr(10);
    LocalDaytimeServer server({.packets = {first, second}, .gap = 100ms});
    query(server.port());
    // The server's close after its reply is the normal end, seen here once the socket
    // has closed its side in turn.
    ASSERT_TRUE(runEventsUntil([&] { return server.closedByPeer() == 1; }));
    EXPECT_EQ(arrivals, (std::vector<std::int32_t>{static_cast<std::int32_t>(first.size()),
                                                   static_cast<std::int32_t>(kReply.size())}));
    EXPECT_EQ(socket.getData(), kReply);
    EXPECT_EQ(socket.getData(), "");
}

TEST_F(TcpSocketContract, DataArrivingWhileAnotherHandlerRunsIsAnnouncedOnceAfterIt) {
    const std::string first = kReply.substr(0, 10);
    const std::string second = kReply.substr(10);
    LocalDaytimeServer server({.packets = {first, second}, .gap = 100ms});
    bool insideHandler = false;
    std::vector<bool> arrivedInside;
    socket.onDataArrival([&](std::int32_t bytesTotal) {
        arrivals.push_back(bytesTotal);
        arrivedInside.push_back(insideHandler);
    });
    {
        // Another handler runs (a download waits) while both packets come and the server
        // closes: the event loop turns, the data-arrival handler waits.
        const HandlerGate::Hold otherHandler;
        insideHandler = true;
        query(server.port());
        ASSERT_TRUE(
            runEventsUntil([&] { return server.closedByPeer() == 1 || server.ended() == 1; }));
        giveEventsTheirChance();
        insideHandler = false;
    }
    EXPECT_TRUE(arrivals.empty());
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    giveEventsTheirChance();
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});
    EXPECT_EQ(arrivedInside, std::vector<bool>{false});
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(TcpSocketContract, ACloseDropsTheAnnouncementThatWaitedForAnotherHandler) {
    LocalDaytimeServer server({.packets = {kReply}});
    {
        const HandlerGate::Hold otherHandler;
        query(server.port());
        ASSERT_TRUE(runEventsUntil([&] { return server.ended() == 1; }));
        giveEventsTheirChance();
        socket.close();
    }
    giveEventsTheirChance();
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(socket.getData(), "");
}

TEST_F(TcpSocketContract, CloseWhenIdleIsHarmless) {
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "");

    LocalDaytimeServer server({.packets = {kReply}});
    query(server.port());
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "") << "close drops unread data";
}

TEST_F(TcpSocketContract, CloseDropsTheConnectionToASilentServer) {
    LocalDaytimeServer silent({.holdOpen = true});
    query(silent.port());
    ASSERT_TRUE(runEventsUntil([&] { return silent.accepted() == 1; }));
    giveEventsTheirChance();
    socket.close();
    ASSERT_TRUE(waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    EXPECT_TRUE(arrivals.empty());

    // The next query after the close works as usual.
    LocalDaytimeServer talking({.packets = {kReply}});
    query(talking.port());
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(TcpSocketContract, ANewConnectDropsAnOpenOne) {
    LocalDaytimeServer silent({.holdOpen = true});
    LocalDaytimeServer talking({.packets = {kReply}});
    query(silent.port());
    ASSERT_TRUE(runEventsUntil([&] { return silent.accepted() == 1; }));
    socket.setRemotePort(talking.port());
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(TcpSocketContract, ACloseOrANewConnectRightAfterAConnectByNameDropsThatAttempt) {
    // The name's look-up may still run (its answer is dropped), or a platform may have it at
    // hand and have begun to connect (the connection is dropped): either way nothing of the
    // dropped server reaches the program.
    LocalDaytimeServer dropped({.packets = {"dropped\n"}});
    LocalDaytimeServer wanted({.packets = {kReply}});
    query(dropped.port(), "localhost");
    socket.close();
    giveEventsTheirChance();
    EXPECT_TRUE(arrivals.empty()) << "closed right after the connect";

    query(dropped.port(), "localhost");
    socket.setRemotePort(wanted.port());
    socket.connect();
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    giveEventsTheirChance();
    EXPECT_EQ(socket.getData(), kReply) << "sent elsewhere right after the connect";
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(wanted.accepted(), 1);
}

TEST_F(TcpSocketContract, FailedConnectionsRaiseNoEvent) {
    LocalDaytimeServer server({.packets = {kReply}});
    struct Case {
        const char* what;
        std::string host;
        std::int32_t port;
    };
    const Case cases[] = {
        {"refused", "127.0.0.1", refusedPort()},
        {"a port past 65535, not wrapped onto the server's", "127.0.0.1", server.port() + 65536},
        {"a negative port", "127.0.0.1", -1},
        {"an unknown host", "no-such-host.invalid", server.port()},
        {"no host", "", server.port()},
    };
    for (const Case& c : cases) {
        query(c.port, c.host);
        giveEventsTheirChance();
        EXPECT_TRUE(arrivals.empty()) << c.what;
        EXPECT_EQ(server.accepted(), 0) << c.what;
    }

    // A failed attempt leaves the socket ready for the next query.
    query(server.port());
    ASSERT_TRUE(runEventsUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(TcpSocketContract, ASocketReleasedRightAfterAConnectByNameIsNotCalled) {
    LocalDaytimeServer server({.packets = {kReply}});
    {
        const std::unique_ptr<TcpSocket> released = makeTcpSocket();
        released->onDataArrival([](std::int32_t) { FAIL() << "a released socket was called"; });
        released->setRemoteHost("localhost");
        released->setRemotePort(server.port());
        released->connect();
    }
    giveEventsTheirChance();
}

} // namespace
} // namespace ticker::test
