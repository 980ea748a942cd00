// The Win32 platform's services for the contract tests (tests/contract/).
#include "tests/contract/service_factories.h"

#include "platform/win32/win32_http_fetch.h"
#include "platform/win32/win32_tcp_socket.h"
#include "platform/win32/win32_timers.h"
#include "tests/win32/win32_test_support.h"

namespace ticker::test {

namespace {

// Adapts the test support's Yardstick to the contracts' TickCounter: the interval is narrowed to
// the UINT of milliseconds Yardstick takes, and ticks() reads its count as it stands.
class Win32TickCounter final : public TickCounter {
  public:
    explicit Win32TickCounter(std::chrono::milliseconds interval)
        : yardstick_(static_cast<UINT>(interval.count())) {}
    int ticks() const override { return yardstick_.ticks; }

  private:
    Yardstick yardstick_;
};

} // namespace

// Each factory hands the contract tests the Win32 implementation behind the shared interface;
// makeHttpFetch passes its three limits on to Win32HttpFetch.
std::unique_ptr<TimerFactory> makeTimerFactory() {
    return std::make_unique<Win32TimerFactory>();
}

std::unique_ptr<TcpSocket> makeTcpSocket() {
    return std::make_unique<Win32TcpSocket>();
}

std::unique_ptr<HttpFetch> makeHttpFetch(std::chrono::milliseconds connectTimeout,
                                         std::chrono::milliseconds totalTimeout,
                                         std::size_t maxBodyBytes) {
    return std::make_unique<Win32HttpFetch>(connectTimeout, totalTimeout, maxBodyBytes);
}

std::unique_ptr<TickCounter> startYardstick(std::chrono::milliseconds interval) {
    return std::make_unique<Win32TickCounter>(interval);
}

} // namespace ticker::test
