#include "platform/win32/win32_tcp_socket.h"

#include "tests/support/local_servers.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::LocalDaytimeServer;
using test::pumpUntil;

const std::string kReply = "\n61000 26-12-06 12:34:56 00 0 0  50.0 UTC(NIST) * \n";

/// A socket whose arrival events are recorded: the byte counts they carried.
class Win32TcpSocketTest : public ::testing::Test {
  protected:
    Win32TcpSocketTest() {
        socket.onDataArrival([this](std::int32_t bytesTotal) { arrivals.push_back(bytesTotal); });
    }

    void query(std::int32_t port, const std::string& host = "127.0.0.1") {
        socket.close();
        socket.setRemoteHost(host);
        socket.setRemotePort(port);
        socket.connect();
    }

    /// Runs the message loop for a while in which an event that must not come would show.
    static void giveEventsTheirChance() {
        test::Yardstick yardstick(10);
        yardstick.waitTicks(30);
    }

    Win32TcpSocket socket;
    std::vector<std::int32_t> arrivals;
};

TEST_F(Win32TcpSocketTest, TheReplyArrivesAndIsReadWholeAsTheDaytimeQueryReadsIt) {
    LocalDaytimeServer server({.packets = {kReply}});
    std::string read;
    socket.onDataArrival([&](std::int32_t bytesTotal) {
        arrivals.push_back(bytesTotal);
        read = socket.getData();
        socket.close();
    });
    query(server.port());
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(read, kReply);
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});

    // The same socket serves the next query, by a host name this time: the name may stand
    // for an IPv6 address first, where nothing listens, then the IPv4 one.
    query(server.port(), "localhost");
    ASSERT_TRUE(pumpUntil([&] { return arrivals.size() == 2; }));
    EXPECT_EQ(read, kReply);
}

TEST_F(Win32TcpSocketTest, DataKeptUnreadSurvivesTheServersCloseAndComesOutOnce) {
    const std::string first = kReply.substr(0, 10);
    const std::string second = kReply.substr(10);
    LocalDaytimeServer server({.packets = {first, second}, .gap = 100ms});
    query(server.port());
    // The server's close after its reply is the normal end, seen here once the socket
    // has closed its side in turn.
    ASSERT_TRUE(pumpUntil([&] { return server.closedByPeer() == 1; }));
    EXPECT_EQ(arrivals, (std::vector<std::int32_t>{static_cast<std::int32_t>(first.size()),
                                                   static_cast<std::int32_t>(kReply.size())}));
    EXPECT_EQ(socket.getData(), kReply);
    EXPECT_EQ(socket.getData(), "");
}

TEST_F(Win32TcpSocketTest, DataArrivingWhileAnotherHandlerRunsIsAnnouncedOnceAfterIt) {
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
        // closes: the message loop turns, the data-arrival handler waits.
        const HandlerGate::Hold otherHandler;
        insideHandler = true;
        query(server.port());
        ASSERT_TRUE(pumpUntil([&] { return server.closedByPeer() == 1 || server.ended() == 1; }));
        giveEventsTheirChance();
        insideHandler = false;
    }
    EXPECT_TRUE(arrivals.empty());
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    giveEventsTheirChance();
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});
    EXPECT_EQ(arrivedInside, std::vector<bool>{false});
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(Win32TcpSocketTest, ACloseDropsTheAnnouncementThatWaitedForAnotherHandler) {
    LocalDaytimeServer server({.packets = {kReply}});
    {
        const HandlerGate::Hold otherHandler;
        query(server.port());
        ASSERT_TRUE(pumpUntil([&] { return server.ended() == 1; }));
        giveEventsTheirChance();
        socket.close();
    }
    giveEventsTheirChance();
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(socket.getData(), "");
}

TEST_F(Win32TcpSocketTest, CloseWhenIdleIsHarmless) {
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "");

    LocalDaytimeServer server({.packets = {kReply}});
    query(server.port());
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "") << "close drops unread data";
}

TEST_F(Win32TcpSocketTest, CloseDropsTheConnectionToASilentServer) {
    LocalDaytimeServer silent({.holdOpen = true});
    query(silent.port());
    ASSERT_TRUE(pumpUntil([&] { return silent.accepted() == 1; }));
    giveEventsTheirChance();
    socket.close();
    ASSERT_TRUE(test::waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    EXPECT_TRUE(arrivals.empty());

    // The next query after the close works as usual.
    LocalDaytimeServer talking({.packets = {kReply}});
    query(talking.port());
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(Win32TcpSocketTest, ANewConnectDropsAnOpenOne) {
    LocalDaytimeServer silent({.holdOpen = true});
    LocalDaytimeServer talking({.packets = {kReply}});
    query(silent.port());
    ASSERT_TRUE(pumpUntil([&] { return silent.accepted() == 1; }));
    socket.setRemotePort(talking.port());
    socket.connect();
    ASSERT_TRUE(test::waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(Win32TcpSocketTest, ACloseOrANewConnectDuringTheNameLookUpDropsItsAnswer) {
    // The look-up's answer comes through the message loop, which has not turned yet when
    // the socket is closed or sent elsewhere.
    LocalDaytimeServer dropped({.packets = {kReply}});
    LocalDaytimeServer wanted({.packets = {kReply}});
    query(dropped.port(), "localhost");
    socket.close();
    giveEventsTheirChance();
    EXPECT_EQ(dropped.accepted(), 0) << "closed while looking up";

    query(dropped.port(), "localhost");
    socket.setRemotePort(wanted.port());
    socket.connect();
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    giveEventsTheirChance();
    EXPECT_EQ(dropped.accepted(), 0) << "sent elsewhere while looking up";
    EXPECT_EQ(wanted.accepted(), 1);
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(Win32TcpSocketTest, FailedConnectionsRaiseNoEvent) {
    LocalDaytimeServer server({.packets = {kReply}});
    struct Case {
        const char* what;
        std::string host;
        std::int32_t port;
    };
    const Case cases[] = {
        {"refused", "127.0.0.1", test::refusedPort()},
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
    ASSERT_TRUE(pumpUntil([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST(Win32TcpSocket, ASocketReleasedDuringItsLookUpIsNotReached) {
    LocalDaytimeServer server({.packets = {kReply}});
    {
        Win32TcpSocket socket;
        socket.onDataArrival([](std::int32_t) { FAIL() << "a released socket was called"; });
        socket.setRemoteHost("localhost");
        socket.setRemotePort(server.port());
        socket.connect();
    }
    test::Yardstick yardstick(10);
    yardstick.waitTicks(30);
    EXPECT_EQ(server.accepted(), 0);
}

} // namespace
} // namespace ticker
