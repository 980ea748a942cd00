#pragma once

#include "tests/support/private_server.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

namespace ticker::test {

/// A private X server with one screen of `width` x `height` pixels at 24 bits, on a display
/// number of its own choosing, started through scripts/private-x-server; named in DISPLAY
/// for as long as it runs, and taken down with this object or with this process. No window
/// manager: windows appear where they ask to be. Throws std::runtime_error when the server
/// does not start.
class PrivateXServer {
  public:
    explicit PrivateXServer(int width = 1280, int height = 1024);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }
    /// The X server's own process (for its processor time, say).
    pid_t pid() const { return serverPid_; }

  private:
    PrivateServer helper_;
    pid_t serverPid_ = -1;
    std::string display_;
    std::optional<std::string> oldDisplay_;
};

/// An area of the screen, in pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Another program on the desktop, with its own connection to the X server: it puts a
/// window over part of the screen and takes it away again (as a window dragged across the
/// bar does), reads what the screen shows and asks windows to close as a window manager
/// does. For one thread at a time.
class OtherClient {
  public:
    OtherClient();
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    /// Maps a window of one colour over `area`, above every other, once the server has
    /// shown it.
    void cover(const ScreenArea& area, std::uint32_t rgb = 0xff00ff);
    /// Takes the covering window away: what was under it is to be painted again by its owner.
    void uncover();
    /// The pixels of `area` as the screen shows them now, 0xRRGGBB row by row.
    std::vector<std::uint32_t> pixels(const ScreenArea& area);
    /// Waits until `area` shows `expected`; the time it took, or nothing at the time-out.
    std::optional<std::chrono::microseconds>
    waitForPixels(const ScreenArea& area, const std::vector<std::uint32_t>& expected,
                  std::chrono::milliseconds timeout);
    /// Sends `window` the window manager's request to close (WM_DELETE_WINDOW).
    void askToClose(unsigned long window);

  private:
    _XDisplay* display_ = nullptr;
    unsigned long cover_ = 0;
};

/// Presses and releases the left mouse button at a point of the screen, as the user does
/// (through the X server's test extension).
void clickAt(int x, int y);

} // namespace ticker::test
