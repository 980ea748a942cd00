#pragma once

#include "platform/handler_gate.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ticker {

/// Every way the desktop asks the program to end, turned into one call of `request` on
/// the user-interface thread, so that each runs the same shut-down as the close button:
/// - SIGTERM (`kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal or the
///   session going away): the signal handler only writes the signal's number into a
///   pipe; a socket notifier reads it from the event loop, and the request waits at the
///   handler gate while another handler runs;
/// - the application being told to quit (the session manager's end of the session);
/// - the connection to the display breaking: Qt then ends the process with `exit`, and
///   an exit handler makes the request first (`displayLost()` is true from then on, and
///   nothing may wait for the display's events any more).
/// One object at a time; its destruction restores the signals' default handling.
class QtShutdownRequests : public QObject, private GatedCaller {
  public:
    explicit QtShutdownRequests(std::function<void()> request);
    ~QtShutdownRequests() override;
    QtShutdownRequests(const QtShutdownRequests&) = delete;
    QtShutdownRequests& operator=(const QtShutdownRequests&) = delete;

    /// True once the process is ending because the display went away.
    static bool displayLost();

  private:
    void readSignal();
    void retryKeptCall() override;
    static void atExit();

    std::function<void()> request_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace ticker
