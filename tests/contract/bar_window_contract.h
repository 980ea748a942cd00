#pragma once

// The bar window's contract, tested on every platform (bar_window_contract_test.cpp): the
// window paints the bar's model, after any change the screen shows the bar as a whole paint of
// it draws it, the tool-tip and the pointer follow the element under the mouse, and of the
// keys the program hears the one it reads. Each platform gives the factories below
// (tests/qt/bar_window_factory.cpp, tests/win32/bar_window_factory.cpp).

#include "platform/colour.h"
#include "platform/text_measurer.h"
#include "platform/window.h"
#include "window/bar_model.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ticker::test {

/// A picture of the bar or of one of the program's pictures: each pixel 0xRRGGBB, row by row
/// from the top.
struct BarPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Colour at(int x, int y) const {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        return rgb(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p));
    }
    bool operator==(const BarPicture&) const = default;
};

/// Where two pictures differ first, as text; empty when they are the same.
inline std::string firstDifference(const BarPicture& a, const BarPicture& b) {
    std::ostringstream out;
    if (a.width != b.width || a.height != b.height) {
        out << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
        return out.str();
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            out << "at (" << i % a.width << "," << i / a.width << ") " << std::hex << a.pixels[i]
                << " against " << b.pixels[i];
            return out.str();
        }
    }
    return {};
}

/// The pointers the contract tells apart.
enum class SeenPointer {
    Arrow,       ///< the system's arrow
    SizeAll,     ///< the system's four-headed arrow
    ProgramHand, ///< the program's pointing hand, its hot spot at (5, 0)
    Other,
};

/// The keys the contract presses.
enum class ContractKey { F1, F2, A };

/// One platform's bar window under the contract's tests: shown 400 by 67 logical pixels with its
/// top-left corner at the screen's pixel (100, 500), above ordinary windows, painting `model`
/// and reporting to `events`.
class BarWindowProbe {
  public:
    virtual ~BarWindowProbe() = default;

    /// Why the contract cannot be tested here; empty when it can.
    virtual std::string cannotTest() const = 0;
    /// The pixels of `shown` and `wholePaint` to the logical pixel: the screen's scale where
    /// the platform paints at the screen's resolution (1.5 at 144 dots per inch), else 1.
    virtual double scale() const { return 1.0; }
    virtual BarWindow& window() = 0;
    /// The model revision the window last painted.
    virtual std::uint64_t paintedRevision() const = 0;
    /// What the window shows now, read back from the screen or the window's backing store; no
    /// paint of its own.
    virtual BarPicture shown() = 0;
    /// The bar as a window that never saw it before paints the model now, whole.
    virtual BarPicture wholePaint() = 0;
    /// Has the window paint its top-left pixel afresh at once, as the system may while a
    /// handler is still changing the model (one that waits for a download).
    virtual void paintCornerNow() = 0;
    /// The program's picture `name` ("logo") as the platform's resources hold it for the
    /// window's screen: the double-size drawing where the platform draws that one there.
    virtual BarPicture programPicture(const char* name) = 0;
    /// The tool-tip the window shows at (x, y), logical pixels.
    virtual std::string toolTipAt(double x, double y) = 0;
    /// The pointer the window shows at (x, y), logical pixels.
    virtual SeenPointer pointerAt(double x, double y) = 0;
    /// The user lets go of `key` with the shift keys of `shift` (`shift_mask`) held.
    virtual void releaseKey(ContractKey key, std::int16_t shift) = 0;
};

/// The text measurer the platform's program measures the bar's labels with.
std::unique_ptr<TextMeasurer> makeTextMeasurer();

/// The platform's bar window for `model` and `events`, both outliving it.
std::unique_ptr<BarWindowProbe> makeBarWindowProbe(const BarModel& model, BarEvents& events);

} // namespace ticker::test
