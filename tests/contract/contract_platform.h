#pragma once

// One test per contract: the tests in this folder are compiled into each platform's test
// binary (tests/qt/ on Linux, tests/win32/ on Windows), and each platform gives only what
// they ask of it here and in the contract's own factory header: a way to turn its event loop
// and a factory of the service under test. A behaviour that only one platform has stays in
// that platform's own tier.

#include "tests/support/local_servers.h"

#include <chrono>
#include <functional>

namespace ticker::test {

/// One short turn of the platform's event loop on this thread: dispatches what waits, or
/// waits a few milliseconds for something to come.
void pumpEvents();

/// Runs the platform's event loop until `condition` holds; false when `timeout` passed first.
inline bool runEventsUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return waitUntil(condition, timeout, pumpEvents);
}

/// The platform the binary tests, as test output names it ("Qt", "Win32").
const char* platformName();

} // namespace ticker::test
