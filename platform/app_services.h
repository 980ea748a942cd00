#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ticker {

/// A rectangle in pixels, edges as the platform gives them (right and bottom exclusive).
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

/// A rectangle of a screen in the platform's pixels, with `scale`: how many of those pixels make
/// one of the program's logical pixels (15 twips) on that screen. A platform that counts logical
/// pixels itself gives 1 (Qt); one that counts the screen's own pixels gives the screen's dots
/// per inch over 96 (Windows, aware of each screen's resolution: 1.5 at 144 dots per inch).
struct ScreenRect {
    PixelRect pixels;
    double scale = 1.0;
    bool operator==(const ScreenRect&) const = default;
};

/// Services of the running program and its desktop.
class AppServices {
  public:
    virtual ~AppServices() = default;
    AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    /// True when another copy of the program is running now. The first call claims
    /// the program for this copy when none is.
    virtual bool previousInstance() = 0;
    // The three names below are byte strings of the kind every path of the program is
    // (native_path.h): on POSIX the file system's own bytes, on Windows text in the system
    // code page, as the "A" functions give it (GetModuleFileNameA). A folder whose name has
    // characters outside that code page is given in a form that still opens (its short
    // name), never with the characters replaced. The core joins them with "/" and hands
    // them to the file functions as they are; it never converts them.

    /// The folder that keeps the program's files, without a trailing separator.
    virtual std::string programFolder() = 0;
    /// The executable's file name without folder or extension.
    virtual std::string exeName() = 0;
    /// The full path of the running executable (the log-on entry starts it by this).
    virtual std::string exePath() = 0;
    /// Makes `folder` the process's current directory; false when it cannot.
    virtual bool setCurrentDirectory(const std::string& folder) = 0;
    /// The bytes of the program's own resource `name` of type `type`; empty when
    /// there is no such resource.
    virtual std::vector<std::uint8_t> loadResource(const std::string& name,
                                                   const std::string& type) = 0;
    /// The primary screen's work area (the screen less docked bars) with that screen's scale,
    /// or nothing when it cannot be had.
    virtual std::optional<ScreenRect> workArea() = 0;
    /// The primary screen's width and height in twips.
    virtual double screenWidthTwips() = 0;
    virtual double screenHeightTwips() = 0;
    /// The screens present now, each one's whole area with its scale, in the pixels in which the
    /// platform places windows; empty when the platform cannot tell.
    virtual std::vector<ScreenRect> screens() = 0;
    /// Lets the platform handle the window messages that are waiting, once.
    virtual void processEvents() = 0;
    /// Ends the process at once, discarding pending events.
    [[noreturn]] virtual void endProcess() = 0;
};

} // namespace ticker
