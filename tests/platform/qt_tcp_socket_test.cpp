/*
 * Exercises QtTcpSocket the way the daytime query drives it: set host and port, connect, wait for
 * a data-arrival callback that carries the total unread byte count, read it all with getData, then
 * close. The fixture records each arrival's count. The tests turn the Qt event loop through
 * waitUntil with pumpEvents until a condition holds or five seconds pass. Local daytime servers
 * send the reply in one or two packets, stay silent, or report how their connection ended. This
 * lets the tests check reuse of one socket, close and reconnect, failed connects, and the
 * HandlerGate rule that an arrival waits while another handler runs.
 */
#include "platform/qt/qt_tcp_socket.h"

#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"

#include <gtest/gtest.h>

#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::DaytimeReply;
using test::LocalDaytimeServer;
using test::pumpEvents;
using test::waitUntil;

// Every talking server sends this line. Tests compare what was read against it, and two tests
// split it at byte 10 into two packets.
const std::string kReply = "\n61000 26-12-06 12:34:56 00 0 0  50.0 UTC(NIST) * \n";

/// A socket whose arrival events are recorded: the byte counts they carried.
class QtTcpSocketTest : public ::testing::Test {
  protected:
    // The default handler only records counts and never reads. Tests that must read inside the
    // callback replace it and keep the recording.
    QtTcpSocketTest() {
        socket.onDataArrival([this](std::int32_t bytesTotal) { arrivals.push_back(bytesTotal); });
    }

    // The close comes first so that query can be called again and again on one socket, whatever
    // the previous query left open or buffered.
    void query(std::int32_t port) {
        socket.close();
        socket.setRemoteHost("127.0.0.1");
        socket.setRemotePort(port);
        socket.connect();
    }

    // Socket signals are only delivered while the event loop turns, so the wait pumps events and
    // gives up after five seconds.
    bool waitFor(const std::function<bool()>& condition) {
        return waitUntil(condition, 5s, pumpEvents);
    }

    /// Runs the event loop for a while in which an event that must not come would show.
    static void giveEventsTheirChance() { test::runEventLoopFor(300ms); }

    QtTcpSocket socket;
    std::vector<std::int32_t> arrivals;
};

TEST_F(QtTcpSocketTest, TheReplyArrivesAndIsReadWholeAsTheDaytimeQueryReadsIt) {
    LocalDaytimeServer server({.packets = {kReply}});
    std::string read;
    socket.onDataArrival([&](std::int32_t bytesTotal) {
        arrivals.push_back(bytesTotal);
        read = socket.getData();
        socket.close();
    });
    query(server.port());
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(read, kReply);
    // The server sends one packet, so there is exactly one arrival, and its count equals the whole
    // reply's length.
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});

    // The same socket serves the next query.
    query(server.port());
    ASSERT_TRUE(waitFor([&] { return arrivals.size() == 2; }));
    EXPECT_EQ(read, kReply);
}

TEST_F(QtTcpSocketTest, DataKeptUnreadSurvivesTheServersCloseAndComesOutOnce) {
    const std::string first = kReply.substr(0, 10);
    const std::string second = kReply.substr(10);
    LocalDaytimeServer server({.packets = {first, second}, .gap = 100ms});
    query(server.port());
    // The server's close after its reply is the normal end, seen here once the socket
    // has closed its side in turn.
    ASSERT_TRUE(waitFor([&] { return server.closedByPeer() == 1; }));
    // The first count is 10 and the second is the full length, not the 40-odd bytes of the second
    // packet: each count is all data still unread, not just the newest packet.
    EXPECT_EQ(arrivals, (std::vector<std::int32_t>{static_cast<std::int32_t>(first.size()),
                                                   static_cast<std::int32_t>(kReply.size())}));
    EXPECT_EQ(socket.getData(), kReply);
    // The second read is empty because getData hands buffered data out once.
    EXPECT_EQ(socket.getData(), "");
}

TEST_F(QtTcpSocketTest, DataArrivingWhileAnotherHandlerRunsIsAnnouncedOnceAfterIt) {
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
        // The flag stays true for as long as the hold lasts, so an arrival recorded with true
        // would mean the callback ran through the gate.
        insideHandler = true;
        query(server.port());
        // Either ending is accepted, since the server may finish its side before it sees the
        // socket close.
        ASSERT_TRUE(waitFor([&] { return server.closedByPeer() == 1 || server.ended() == 1; }));
        giveEventsTheirChance();
        insideHandler = false;
    }
    // This is checked as soon as the hold is released, before any event runs, so any arrival seen
    // here came during the hold.
    EXPECT_TRUE(arrivals.empty());
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    giveEventsTheirChance();
    // Both packets arrived during the hold, and they are announced together in one event with the
    // full length rather than once per packet.
    EXPECT_EQ(arrivals, std::vector<std::int32_t>{static_cast<std::int32_t>(kReply.size())});
    EXPECT_EQ(arrivedInside, std::vector<bool>{false});
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(QtTcpSocketTest, ACloseDropsTheAnnouncementThatWaitedForAnotherHandler) {
    LocalDaytimeServer server({.packets = {kReply}});
    {
        const HandlerGate::Hold otherHandler;
        query(server.port());
        ASSERT_TRUE(waitFor([&] { return server.ended() == 1; }));
        giveEventsTheirChance();
        // The close happens while the announcement is still held back; the checks after the hold
        // show it was cancelled and the buffer emptied.
        socket.close();
    }
    giveEventsTheirChance();
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(socket.getData(), "");
}

// Closing a socket that never connected, and closing it twice, must change nothing.
TEST_F(QtTcpSocketTest, CloseWhenIdleIsHarmless) {
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "");

    LocalDaytimeServer server({.packets = {kReply}});
    query(server.port());
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    socket.close();
    socket.close();
    EXPECT_EQ(socket.getData(), "") << "close drops unread data";
}

TEST_F(QtTcpSocketTest, CloseDropsTheConnectionToASilentServer) {
    LocalDaytimeServer silent({.holdOpen = true});
    query(silent.port());
    ASSERT_TRUE(waitFor([&] { return silent.accepted() == 1; }));
    giveEventsTheirChance();
    socket.close();
    // The silent server sends nothing, so only the socket's close can end the connection it
    // counts.
    ASSERT_TRUE(waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    EXPECT_TRUE(arrivals.empty());

    // The next query after the close works as usual.
    LocalDaytimeServer talking({.packets = {kReply}});
    query(talking.port());
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(QtTcpSocketTest, ANewConnectDropsAnOpenOne) {
    LocalDaytimeServer silent({.holdOpen = true});
    LocalDaytimeServer talking({.packets = {kReply}});
    query(silent.port());
    ASSERT_TRUE(waitFor([&] { return silent.accepted() == 1; }));
    // Only the port changes, and connect is called without a close, so the socket itself must drop
    // the silent connection.
    socket.setRemotePort(talking.port());
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return silent.closedByPeer() == 1; }, 5s));
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

TEST_F(QtTcpSocketTest, FailedConnectionsRaiseNoEvent) {
    LocalDaytimeServer server({.packets = {kReply}});
    // Refused; and ports outside 0-65535, which must not wrap onto the server's port.
    for (const std::int32_t port :
         {static_cast<std::int32_t>(test::refusedPort()), server.port() + 65536, -1}) {
        query(port);
        giveEventsTheirChance();
        EXPECT_TRUE(arrivals.empty()) << port;
        // The accept count stays at zero, which shows no bad port reached the server.
        EXPECT_EQ(server.accepted(), 0) << port;
    }

    // A failed attempt leaves the socket ready for the next query.
    query(server.port());
    ASSERT_TRUE(waitFor([&] { return !arrivals.empty(); }));
    EXPECT_EQ(socket.getData(), kReply);
}

} // namespace
} // namespace ticker
