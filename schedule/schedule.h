#pragma once

#include "schedule/daytime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

class TcpSocket;
class TimerFactory;

/// The program's heartbeat and its clock: a one-second tick that schedules the
/// feed downloads and the time queries, and the Daytime client whose answers set
/// `LatestServerTime`.
class Schedule {
  public:
    struct Hooks {
        /// Runs one feed download (the download procedure).
        std::function<void()> download;
        /// True until the first download has gone through.
        std::function<bool()> firstDownloadPending;
    };

    /// `clock` measures the time since the latest answer; start-up is the first mark.
    Schedule(TcpSocket& socket, const TimerFactory& clock, std::string timeHost,
             std::int32_t timePort, Hooks hooks);

    /// One tick of the one-second timer: downloads at counts 31 and 300 (the count
    /// then starts again at 0), a time query at every multiple of 5.
    void TimerTickTock_Timer();
    /// Sends a time query: close, set host and port, connect. Nothing is reported.
    void SyncServerTime();
    /// The answer has arrived: read it all, take its time when it converts, start
    /// the first download while it is pending, close.
    void WinsockTime_DataArrival(std::int32_t bytesTotal);

    /// The time of the latest answer that converted, as the server sent it.
    DateTime LatestServerTime() const { return LatestServerTime_; }
    /// The server's time now, as best known: `LatestServerTime` plus the time that has
    /// passed on the steady clock since that answer came (since start-up, before any
    /// came). A time server that stops answering, or a port that is blocked, does not
    /// stop this time; the next answer corrects it.
    DateTime serverTimeNow() const;
    std::int16_t DownloadTickCount() const { return DownloadTickCount_; }
    /// Start-up and the test download set the count back to 0.
    void resetDownloadTickCount() { DownloadTickCount_ = 0; }

  private:
    TcpSocket& socket_;
    const TimerFactory& clock_;
    std::string timeHost_;
    std::int32_t timePort_;
    Hooks hooks_;
    DateTime LatestServerTime_ = 0;
    std::int64_t answeredAt_; ///< steady-clock milliseconds of `LatestServerTime_`
    std::int16_t DownloadTickCount_ = 0;
};

} // namespace ticker
