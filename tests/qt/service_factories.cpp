// The Qt platform's services for the contract tests (tests/contract/).
#include "tests/contract/service_factories.h"

#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"

namespace ticker::test {

namespace {

// Adapts the Yardstick to the contract tests' TickCounter interface. The Yardstick's timer starts
// in its constructor, so ticks count from the moment startYardstick returns.
class QtTickCounter final : public TickCounter {
  public:
    // The interval is cut down to a whole number of milliseconds as an int, because QTimer::start
    // takes that type.
    explicit QtTickCounter(std::chrono::milliseconds interval)
        : yardstick_(static_cast<int>(interval.count())) {}
    int ticks() const override { return yardstick_.ticks; }

  private:
    Yardstick yardstick_;
};

} // namespace

std::unique_ptr<TimerFactory> makeTimerFactory() {
    return std::make_unique<QtTimerFactory>();
}

std::unique_ptr<TcpSocket> makeTcpSocket() {
    return std::make_unique<QtTcpSocket>();
}

// Each factory returns a new object that the caller owns. The connect timeout, total timeout and
// body limit are passed to QtHttpFetch as given.
std::unique_ptr<HttpFetch> makeHttpFetch(std::chrono::milliseconds connectTimeout,
                                         std::chrono::milliseconds totalTimeout,
                                         std::size_t maxBodyBytes) {
    return std::make_unique<QtHttpFetch>(connectTimeout, totalTimeout, maxBodyBytes);
}

std::unique_ptr<TickCounter> startYardstick(std::chrono::milliseconds interval) {
    return std::make_unique<QtTickCounter>(interval);
}

} // namespace ticker::test
