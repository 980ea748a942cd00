// The Win32 socket's own part: a host name is looked up on a worker thread, and an answer that
// comes after a close, a new connect or the socket's end connects nowhere (the contract tests,
// tests/contract/tcp_socket_test.cpp, hold the rest).
#include "platform/win32/win32_tcp_socket.h"

#include "tests/support/local_servers.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ticker {
namespace {

TEST(Win32TcpSocket, ALookUpAnsweredAfterACloseANewConnectOrTheSocketsEndConnectsNowhere) {
    struct Case {
        const char* what;
        /// Done while the look-up of the dropped server's name runs.
        std::function<void(std::unique_ptr<Win32TcpSocket>& socket, std::int32_t elsewhere)> then;
    };
    const Case cases[] = {
        {"closed", [](auto& socket, std::int32_t) { socket->close(); }},
        {"sent elsewhere",
         [](auto& socket, std::int32_t elsewhere) {
             socket->setRemotePort(elsewhere);
             socket->connect();
         }},
        {"released", [](auto& socket, std::int32_t) { socket.reset(); }},
    };
    for (const Case& c : cases) {
        test::LocalDaytimeServer dropped({.packets = {"dropped\n"}});
        test::LocalDaytimeServer elsewhere({.packets = {"elsewhere\n"}});
        auto socket = std::make_unique<Win32TcpSocket>();
        socket->setRemoteHost("localhost");
        socket->setRemotePort(dropped.port());
        socket->connect();
        c.then(socket, elsewhere.port());
        test::Yardstick yardstick(10);
        yardstick.waitTicks(30);
        EXPECT_EQ(dropped.accepted(), 0) << c.what;
    }
}

} // namespace
} // namespace ticker
