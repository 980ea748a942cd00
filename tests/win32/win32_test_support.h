#pragma once

#include "platform/win32/win32_api.h"
#include "tests/support/local_servers.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ticker::test {

/// One turn of this thread's message loop: dispatches what waits, or waits up to 5 ms for
/// something to come (the pump of `waitUntil`).
void pumpMessages();

/// Runs this thread's message loop until `condition` holds; false when `timeout` passed first.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return waitUntil(condition, timeout, pumpMessages);
}

/// A timer of the system's outside the program's handler gate, counting its ticks as this
/// thread's message loop runs: the yardstick for "a timer did not tick while this one ticked
/// n times".
class Yardstick {
  public:
    explicit Yardstick(UINT intervalMs);
    ~Yardstick();
    Yardstick(const Yardstick&) = delete;
    Yardstick& operator=(const Yardstick&) = delete;
    /// Runs the message loop until this yardstick has ticked `n` more times.
    bool waitTicks(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Counted on this thread; other threads may read it.
    std::atomic<int> ticks{0};

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD);
    UINT_PTR id_ = 0;
};

/// What a copy of this test executable, started with `arguments`, wrote to its standard
/// output and how it ended.
struct ChildRun {
    DWORD exitCode = 0;
    std::string output;
};
/// Starts this executable again with `arguments` (quoted for its command line), waits up to
/// 30 s for its end and collects its output.
ChildRun runThisExecutable(const std::vector<std::string>& arguments);

} // namespace ticker::test
