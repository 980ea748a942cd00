/*
 * Tests QtShutdownRequests, which turns the ending signals and the application's aboutToQuit into
 * calls of a callback. For each signal the callback runs once, later, from the event loop, and
 * never inside the signal handler. A held HandlerGate::Hold delays the call until it is released.
 * Quitting counts as one request, and displayLost stays false.
 */
#include "platform/qt/qt_shutdown_requests.h"
#include "tests/qt/qt_test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace ticker {
namespace {

TEST(ShutdownRequests, EachEndingSignalIsOneRequestFromTheEventLoop) {
    // A new object is made for each signal. raise runs the handler synchronously in this thread,
    // so a count still at zero afterwards shows the callback was deferred.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(number));
        int requests = 0;
        const QtShutdownRequests shutdown([&] { ++requests; });
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_EQ(requests, 0) << "nothing runs inside the signal handler";
        EXPECT_TRUE(test::waitUntil([&] { return requests == 1; }));
        // The event loop goes on serving the program until it ends itself.
        EXPECT_FALSE(test::waitUntil([&] { return requests > 1; }, 100));
    }
}

TEST(ShutdownRequests, ASignalWaitsWhileAHandlerRuns) {
    int requests = 0;
    const QtShutdownRequests shutdown([&] { ++requests; });
    {
        // While the Hold lives, 200 ms pass without a request. Once its scope ends, the delayed
        // signal arrives exactly once.
        const HandlerGate::Hold handlerRuns;
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_FALSE(test::waitUntil([&] { return requests > 0; }, 200));
    }
    EXPECT_TRUE(test::waitUntil([&] { return requests == 1; }));
}

TEST(ShutdownRequests, TheApplicationQuittingIsARequest) {
    int requests = 0;
    const QtShutdownRequests shutdown([&] { ++requests; });
    // invokeMethod on an object in this thread emits aboutToQuit directly without quitting the
    // application, so the count can be checked at once.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(QtShutdownRequests::displayLost());
}

} // namespace
} // namespace ticker
