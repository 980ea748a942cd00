#pragma once

// The services under the contract tests, as each platform makes them (tests/qt/ and
// tests/win32/ give these), and a plain timer of the platform's to measure them by.

#include "platform/http_fetch.h"
#include "platform/http_rules.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"
#include "tests/contract/contract_platform.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace ticker::test {

/// The platform's timers.
std::unique_ptr<TimerFactory> makeTimerFactory();

/// The platform's Daytime socket.
std::unique_ptr<TcpSocket> makeTcpSocket();

/// The platform's download with the given limits.
std::unique_ptr<HttpFetch>
makeHttpFetch(std::chrono::milliseconds connectTimeout = http::kConnectTimeout,
              std::chrono::milliseconds totalTimeout = http::kTotalTimeout,
              std::size_t maxBodyBytes = http::kMaxBodyBytes);

/// The user's proxy, set where a user of the platform sets it while this lives (Linux: the
/// session's environment; Windows: the user's Internet settings), and as it was before once it
/// goes.
class UserProxySetting {
  public:
    virtual ~UserProxySetting() = default;
};

/// Every download from now on goes through the HTTP proxy `proxy` ("host:port"), except to
/// the host `bypass` names (none when empty).
std::unique_ptr<UserProxySetting> setUserProxy(const std::string& proxy,
                                               const std::string& bypass = {});

/// Counts the ticks of a plain timer of the platform's, outside the program's handler gate,
/// as the event loop turns: the yardstick for "a timer did not tick while this one ticked n
/// times".
class TickCounter {
  public:
    virtual ~TickCounter() = default;
    virtual int ticks() const = 0;
    /// Runs the event loop until the timer has ticked `n` more times; false when `timeout`
    /// passed first.
    bool waitTicks(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const int target = ticks() + n;
        return runEventsUntil([&] { return ticks() >= target; }, timeout);
    }
};

/// Starts a plain timer of the platform's, ticking every `interval` until it goes.
std::unique_ptr<TickCounter> startYardstick(std::chrono::milliseconds interval);

} // namespace ticker::test
