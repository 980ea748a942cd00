/*
 * Test helpers that start a private X server and act as a second client on it. PrivateXServer
 * starts a helper through PrivateServer, takes one line of its output as the display name, finds
 * the X server as the helper's child process and points DISPLAY at it until it is destroyed.
 * OtherClient connects through DISPLAY, so it has to be made after that server object. Its cover,
 * uncover and askToClose end with XSync, so the server has handled them before they return. pixels
 * and waitForPixels read the root window, and clickAt runs xdotool as a separate process.
 */
#include "tests/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ticker::test {

namespace {

using namespace std::chrono_literals;

/// Runs a program with `args` and waits for it; its exit status, or -1 when it did not run.
int run(std::vector<std::string> args) {
    // The pointers point into `args`' own strings, which is why `args` is taken by value and
    // outlives the spawn; posix_spawnp needs the array to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; a nonzero result means the program never started.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by a signal has no exit status, so it also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

PrivateXServer::PrivateXServer(int width, int height)
    : helper_("private-x-server", {std::to_string(width) + "x" + std::to_string(height)}) {
    display_ = helper_.line();
    // A display name such as ":7" starts with a colon and has at least one more character; any
    // other line is reported whole in the exception.
    if (display_.size() < 2 || display_[0] != ':') {
        throw std::runtime_error("the private X server printed no display: " + display_);
    }
    // The server is the helper's one child.
    const std::string self = std::to_string(helper_.pid());
    // On Linux this file lists the child process ids of a thread; the main thread's id equals the
    // process id. Reading fails on an empty list, which throws below.
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    if (!(children >> serverPid_)) {
        throw std::runtime_error("the private X server's process is not to be found");
    }
    // When DISPLAY was unset, oldDisplay_ stays empty and the destructor unsets it again.
    if (const char* old = std::getenv("DISPLAY")) {
        oldDisplay_ = old;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    if (oldDisplay_) {
        ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

// With a null name, XOpenDisplay uses DISPLAY, which PrivateXServer set to the private server.
OtherClient::OtherClient() : display_(XOpenDisplay(nullptr)) {
    if (!display_) {
        throw std::runtime_error("cannot open the X display");
    }
}

OtherClient::~OtherClient() {
    // cover_ is zero until the first cover() makes the window.
    if (cover_) {
        XDestroyWindow(display_, cover_);
    }
    XCloseDisplay(display_);
}

void OtherClient::cover(const ScreenArea& area, std::uint32_t rgb) {
    if (!cover_) {
        XSetWindowAttributes attributes{};
        // override_redirect keeps any window manager from moving or framing the window; the
        // background pixel fills it with no drawing.
        attributes.override_redirect = True;
        attributes.background_pixel = rgb;
        cover_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                               static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    }
    // A later cover() reuses the window at the new area; its colour stays the one given when it
    // was created.
    XMoveResizeWindow(display_, cover_, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    XMapRaised(display_, cover_);
    XSync(display_, False);
}

void OtherClient::uncover() {
    if (cover_) {
        // The window is only unmapped, kept for the next cover(), and the owner of what it
        // uncovers gets an expose event.
        XUnmapWindow(display_, cover_);
        XSync(display_, False);
    }
}

std::vector<std::uint32_t> OtherClient::pixels(const ScreenArea& area) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    std::vector<std::uint32_t> result;
    // An empty result never equals a full-size `expected`, so waitForPixels keeps polling.
    if (!image) {
        return result;
    }
    result.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Only the low 24 bits are kept, so values compare as 0xRRGGBB, for example 0xff00ff
            // for the default cover.
            result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
        }
    }
    XDestroyImage(image);
    return result;
}

std::optional<std::chrono::microseconds>
OtherClient::waitForPixels(const ScreenArea& area, const std::vector<std::uint32_t>& expected,
                           std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (pixels(area) == expected) {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
        }
        // The time-out is checked after the comparison, so a match at the last poll still counts.
        if (std::chrono::steady_clock::now() - start > timeout) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(1ms);
    }
}

void OtherClient::askToClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A ClientMessage of type WM_PROTOCOLS carrying WM_DELETE_WINDOW in its first long is the
    // close request; format 32 makes the data longs.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the X server gives the event to the client that created `window`.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void clickAt(int x, int y) {
    // Both failing to start xdotool (-1) and a nonzero exit throw.
    if (run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}) != 0) {
        throw std::runtime_error("xdotool could not click");
    }
}

} // namespace ticker::test
