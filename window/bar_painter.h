#pragma once

#include "window/bar_canvas.h"
#include "window/bar_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ticker {

/// An element's place.
inline BarRect placeOf(const Element& e) {
    return BarRect{e.left, e.top, e.width, e.height};
}

/// The pixels an element may draw on, with room to spare for anti-aliased edges and, for a
/// label, for glyphs that reach past their advance (a bold letter's last stroke).
PixelBox pixelsOf(const Element& e);

/// Whether two states of an element look different on screen. Its tool-tip, pointer and alert
/// do not show.
bool looksDifferent(const Element& a, const Element& b);

/// Whether `id` is one of the wipe's two covers.
bool isCover(ElementId id);

/// Whether each visible cover of the wipe lies under nothing drawn after it but the other
/// cover. Then the bar is the bar painted without the covers with the covers filled in over
/// it (`paintCovers`), and a view may keep the one to fill in the other 40 times a second.
bool coversLieOnTop(const BarModel& model);

/// What a paint of the bar draws.
enum class BarLayers : std::uint8_t {
    All,           ///< the whole bar
    WithoutCovers, ///< the bar as it lies under the wipe's two covers
};

/// Paints `model` on `canvas` where it meets `region`, clipped to it: the window's background,
/// then each visible element in drawing order, back to front (a picture, a filled rectangle,
/// a label's background and then its text). An element wholly outside `region` is not drawn
/// at all: a wipe's frame repaints two strips, and a label's text is laid out only when it
/// shows.
void paintBar(const BarModel& model, BarCanvas& canvas, const PixelRegion& region,
              BarLayers layers = BarLayers::All);

/// Fills in the wipe's visible covers where they meet `region`, clipped to it, over the bar
/// painted without them; right when `coversLieOnTop(model)`.
void paintCovers(const BarModel& model, BarCanvas& canvas, const PixelRegion& region);

/// The elements and the window's background of a model as they were at one moment.
class BarSnapshot {
  public:
    explicit BarSnapshot(const BarModel& model);

    const Element& operator[](ElementId id) const { return elements_[index(id)]; }
    Colour background() const { return background_; }
    /// Whether `model` looks as the snapshot does, the wipe's two covers aside.
    bool looksTheSameBesideCovers(const BarModel& model) const;

  private:
    friend class BarRepaints;
    static constexpr std::size_t index(ElementId id) { return static_cast<std::size_t>(id); }

    std::array<Element, kElementCount> elements_;
    Colour background_ = 0;
};

/// The pixels that may look different after an element went from `was` to `now`: where it
/// was and where it is. A filled rectangle that only moved or changed its size (a cover of the
/// wipe) changes where it starts or stops covering, not where it covers both times: what is
/// drawn there, the rectangle or what lies above it, stays.
PixelRegion changedPixels(const Element& was, const Element& now);

/// What a view must repaint: all of the window, or the pixels of `region`.
struct Repaint {
    bool everything = false;
    PixelRegion region;

    bool nothing() const { return !everything && region.empty(); }
};

/// What a view must repaint after the model changed, for its screen to show the model as a
/// whole paint of it does. It remembers the model as the view's last request left the screen:
/// a paint while a handler is still changing the model (one that waits for a download) does
/// not stand for the request that the handler's end makes.
class BarRepaints {
  public:
    /// The repaint that brings the screen from the last request's model to `model`: all of the
    /// window at the first request, after `reset` and when the window's background changed;
    /// else the changed pixels of each element that looks different (`changedPixels`);
    /// nothing when the model's revision is the last request's.
    Repaint request(const BarModel& model);
    /// Forgets what the screen shows: the next request repaints all of it.
    void reset();

  private:
    std::optional<BarSnapshot> shown_;
    std::uint64_t revision_ = 0;
};

} // namespace ticker
