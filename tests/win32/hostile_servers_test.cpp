// The whole program's download and time query on the Win32 platform against servers that
// misbehave (the cases: tests/support/hostile_servers.h, shared with the Qt platform).
#include "platform/win32/win32_http_fetch.h"
#include "platform/win32/win32_tcp_socket.h"
#include "platform/win32/win32_timers.h"
#include "tests/support/hostile_servers.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

TEST(HostileFeedServer, EveryCaseEndsInTheStatedFailureOrACorrectExtraction) {
    test::checkHostileFeedServers(
        [](std::chrono::milliseconds connect, std::chrono::milliseconds total) {
            return std::make_unique<Win32HttpFetch>(connect, total);
        });
}

TEST(HostileDaytimeServer, OnlyAWholeLineSetsTheTimeAndTheQueriesGoOn) {
    test::checkHostileDaytimeServers([] { return std::make_unique<Win32TcpSocket>(); },
                                     [] { return std::make_unique<Win32TimerFactory>(); },
                                     test::pumpMessages);
}

} // namespace
} // namespace ticker
