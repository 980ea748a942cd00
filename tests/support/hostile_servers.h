#pragma once

#include "platform/http_fetch.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace ticker::test {

// The whole program's download and time query against servers that misbehave, one table of
// cases for every platform's services: each case ends in the stated failure or in a correct
// extraction, the ticker runs on, and the feed copy keeps the last good feed whenever a
// fetch fails. Each case's outcome is checked with the case's name.

/// Makes the platform's download with the given connect and total time-outs.
using MakeFetch = std::function<std::unique_ptr<HttpFetch>(std::chrono::milliseconds connect,
                                                           std::chrono::milliseconds total)>;
/// Runs the feed server's cases against the platform's download.
void checkHostileFeedServers(const MakeFetch& makeFetch);

/// Runs the Daytime server's cases against the platform's socket and timers, turning the
/// platform's event loop with `pump` while it waits.
void checkHostileDaytimeServers(const std::function<std::unique_ptr<TcpSocket>()>& makeSocket,
                                const std::function<std::unique_ptr<TimerFactory>()>& makeTimers,
                                const std::function<void()>& pump);

} // namespace ticker::test
