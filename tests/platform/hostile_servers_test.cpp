// The whole program's download and time query on the Qt platform against servers that
// misbehave (the cases: tests/support/hostile_servers.h, shared with the Win32 platform).
#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_timers.h"
#include "tests/platform/platform_test_helpers.h"
#include "tests/support/hostile_servers.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

TEST(HostileFeedServer, EveryCaseEndsInTheStatedFailureOrACorrectExtraction) {
    test::checkHostileFeedServers(
        [](std::chrono::milliseconds connect, std::chrono::milliseconds total) {
            return std::make_unique<QtHttpFetch>(connect, total);
        });
}

TEST(HostileDaytimeServer, OnlyAWholeLineSetsTheTimeAndTheQueriesGoOn) {
    test::checkHostileDaytimeServers([] { return std::make_unique<QtTcpSocket>(); },
                                     [] { return std::make_unique<QtTimerFactory>(); },
                                     test::pumpEvents);
}

} // namespace
} // namespace ticker
