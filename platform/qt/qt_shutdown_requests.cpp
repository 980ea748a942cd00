/*
 * Turns SIGTERM, SIGINT and SIGHUP, the application's quit and the process's exit into calls of
 * `request_` on the event loop's thread. The signal handler only writes a byte to a non-blocking
 * pipe; the socket notifier then runs `readSignal`, which calls `request_` when `mayCall` allows
 * and otherwise leaves it to `retryKeptCall`. The file-level `live` and `signalPipe` link the
 * static handlers to the one live object, and the destructor clears both.
 */
#include "platform/qt/qt_shutdown_requests.h"

#include "platform/qt/qt_run_soon.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ticker {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

/// The write end of the live object's pipe, for the signal handler.
std::atomic<int> signalPipe{-1};
/// The live object, for the exit handler; null when there is none.
QtShutdownRequests* live = nullptr;
bool exitHandlerInstalled = false;
bool lostDisplay = false;

// Saves and restores errno because `write` may change it under the interrupted code; the byte's
// value is never read, and a full pipe drops it instead of blocking.
extern "C" void onSignal(int number) {
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QtShutdownRequests::QtShutdownRequests(std::function<void()> request)
    : GatedCaller(qtRunSoon()), request_(std::move(request)) {
    live = this;
    // If the pipe cannot be made, the signals keep their default handling, but quit and exit still
    // request.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalPipe = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this,
                &QtShutdownRequests::readSignal);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : kSignals) {
            ::sigaction(number, &action, nullptr);
        }
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { request_(); });
    }
    // Registered at most once per process; each later object is reached through `live`.
    if (!exitHandlerInstalled) {
        exitHandlerInstalled = std::atexit(&QtShutdownRequests::atExit) == 0;
    }
}

QtShutdownRequests::~QtShutdownRequests() {
    for (const int number : kSignals) {
        std::signal(number, SIG_DFL);
    }
    // The handler stops writing to the pipe before its descriptors are closed.
    signalPipe = -1;
    notifier_.reset();
    for (int& fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (live == this) {
        live = nullptr;
    }
}

bool QtShutdownRequests::displayLost() {
    return lostDisplay;
}

void QtShutdownRequests::readSignal() {
    unsigned char numbers[16];
    // Drains every pending byte, so several signals arriving together give one request.
    while (::read(pipe_[0], numbers, sizeof numbers) > 0) {
    }
    if (mayCall()) {
        request_();
    }
}

void QtShutdownRequests::retryKeptCall() {
    if (mayCall()) {
        request_();
    }
}

void QtShutdownRequests::atExit() {
    // Qt calls exit() when the display's connection breaks; a normal shut-down ends
    // the process without running exit handlers.
    if (live == nullptr) {
        return;
    }
    // Set before the request, so the shut-down can see `displayLost()` and stop waiting for
    // display events.
    lostDisplay = true;
    QtShutdownRequests* requests = live;
    live = nullptr;
    requests->request_();
}

} // namespace ticker
