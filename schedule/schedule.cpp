/*
 * Drives the ticker's periodic work from a one-second tick: a counter schedules the feed downloads
 * and the Daytime queries. A query's reply sets the server time, which serverTimeNow then moves
 * forward on the steady clock. SyncServerTime only opens the connection. The reply comes later
 * through WinsockTime_DataArrival, which parses it, records when it came, may start the first
 * download, and closes the socket.
 */
#include "schedule/schedule.h"

#include "platform/tcp_socket.h"
#include "platform/timer.h"

namespace ticker {

namespace {
constexpr std::int16_t kCycleEnd = 299;      // a count above this downloads and restarts
constexpr std::int16_t kSecondDownload = 31; // the second download of every cycle
constexpr std::int16_t kQueryEvery = 5;
constexpr double kMillisecondsPerDay = 86'400'000.0;
} // namespace

Schedule::Schedule(TcpSocket& socket, const TimerFactory& clock, std::string timeHost,
                   std::int32_t timePort, Hooks hooks)
    : socket_(socket), clock_(clock), timeHost_(std::move(timeHost)), timePort_(timePort),
      hooks_(std::move(hooks)), answeredAt_(clock.steadyMilliseconds()) {}

DateTime Schedule::serverTimeNow() const {
    // Example: an answer of 45000.5 followed 43 200 000 ms later gives 45000.5 + 43200000 /
    // 86400000 = 45001.0.
    const std::int64_t elapsed = clock_.steadyMilliseconds() - answeredAt_;
    return LatestServerTime_ + static_cast<double>(elapsed) / kMillisecondsPerDay;
}

void Schedule::TimerTickTock_Timer() {
    ++DownloadTickCount_;
    // Count 300 downloads and wraps to 0, which is also a multiple of 5, so the same tick also
    // sends a time query.
    if (DownloadTickCount_ > kCycleEnd) {
        hooks_.download();
        DownloadTickCount_ = 0;
    }
    if (DownloadTickCount_ == kSecondDownload) {
        hooks_.download();
    }
    if (DownloadTickCount_ % kQueryEvery == 0) {
        SyncServerTime();
    }
}

void Schedule::SyncServerTime() {
    socket_.close();
    socket_.setRemoteHost(timeHost_);
    socket_.setRemotePort(timePort_);
    socket_.connect();
}

void Schedule::WinsockTime_DataArrival(std::int32_t /*bytesTotal*/) {
    const std::string reply = socket_.getData();
    if (const auto time = ParseDaytimeReply(reply)) {
        LatestServerTime_ = *time;
        answeredAt_ = clock_.steadyMilliseconds();
    }
    if (hooks_.firstDownloadPending()) {
        hooks_.download();
    }
    socket_.close();
}

} // namespace ticker
