#pragma once

#include "platform/handler_gate.h"
#include "window/bar_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ticker {

/// What assistive technology sees of the bar, in reading order: the four window buttons,
/// the settings logo, the name plate, the headline (or, in its place, the breaking-news
/// banner) and the description.
enum class BarPart : std::uint8_t {
    Collapse,    ///< push button
    Expand,      ///< push button
    Minimise,    ///< push button
    Close,       ///< push button
    Settings,    ///< the logo: a push button that opens the settings dialog
    HomePage,    ///< the name plate: a link to the maker's home page
    Headline,    ///< a link to the story on show, named by the headline
    Banner,      ///< the breaking-news banner in the headline's place: an alert
    Description, ///< a link to the story on show, named by the description
};
inline constexpr std::size_t kBarPartCount = 9;

/// Every part, in reading order.
inline constexpr std::array<BarPart, kBarPartCount> kBarParts = {
    BarPart::Collapse, BarPart::Expand,   BarPart::Minimise,
    BarPart::Close,    BarPart::Settings, BarPart::HomePage,
    BarPart::Headline, BarPart::Banner,   BarPart::Description,
};

/// How assistive technology presents a part.
enum class PartRole : std::uint8_t {
    PushButton, ///< the window buttons and the settings logo
    Link,       ///< the name plate and the story's two labels
    Alert,      ///< the breaking-news banner, announced as it appears
};

/// The element of the bar that shows `part`.
ElementId elementOf(BarPart part);

/// The part that `id` shows now: the headline's label shows the banner while it is an alert.
/// Nothing for the filled rectangles, which assistive technology does not see.
std::optional<BarPart> partOf(const BarModel& model, ElementId id);

/// Whether `part` is on show in `model`: its element is visible, a label has text, and the
/// headline shows a story's title (`Headline`) or the banner (`Banner`).
bool onShow(const BarModel& model, BarPart part);

PartRole roleOf(BarPart part);

/// The name assistive technology reads for `part`: a label's text as shown, a picture's
/// tool-tip without the ellipsis of a command that opens a window ("Settings...").
std::string partName(const BarModel& model, BarPart part);

/// What assistive technology reads after the name: the element's tool-tip without its
/// ellipsis when that says more than the name ("Click for Full Story"); else nothing.
std::string partDescription(const BarModel& model, BarPart part);

/// `text` without the ellipsis that ends the tool-tip of a command that opens a window.
std::string withoutEllipsis(std::string text);

/// The part on show at (x, y), the bar's pixels: the one whose element takes a press there.
std::optional<BarPart> partAt(const BarModel& model, double x, double y);

/// A point of the bar, in its pixels.
struct BarPoint {
    double x = 0;
    double y = 0;
    bool operator==(const BarPoint&) const = default;
};

/// Where the default action of a part shown by `id` clicks: every part's one action is a
/// press, a left click at its element's centre as the mouse gives it. Nothing when the element
/// is hidden, or no longer the one that takes a press there.
std::optional<BarPoint> pressPoint(const BarModel& model, ElementId id);

/// The bar window's own text for assistive technology (its description or value): the
/// headline's and the description's texts as shown, each one that is not empty on a line.
std::string storyText(const BarModel& model);

/// A change that assistive technology is told of.
struct PartChange {
    enum class Kind : std::uint8_t {
        CameOnShow, ///< the part joins the bar's children
        LeftShow,   ///< the part leaves them
        Renamed,    ///< the part on show has a new name
    };
    BarPart part = BarPart::Collapse;
    Kind kind = Kind::Renamed;
    /// Announced as an alert as well: the banner came on show.
    bool alert = false;
    bool operator==(const PartChange&) const = default;
};

/// What assistive technology must be told as the bar changes.
class PartWatch {
  public:
    /// Compares `model` with what the last look saw: the parts that came on show, those that
    /// left, and those on show both times under a new name, in reading order. The first look
    /// only looks: nothing was told before it.
    std::vector<PartChange> look(const BarModel& model);

  private:
    struct Seen {
        bool onShow = false;
        std::string name;
    };
    bool looked_ = false;
    std::array<Seen, kBarPartCount> seen_{};
};

/// Presses of the bar's parts asked for by assistive technology, for a view to give as clicks.
/// Each is given (`click`) from the platform's event loop soon after the request, never inside
/// it; while the handler gate is closed (a download or a message box waits) or `blocked()`
/// holds (the bar is being dragged), presses wait, in order, until `resume()` or the gate
/// opens.
class ElementPresses : private GatedCaller {
  public:
    ElementPresses(RunSoon runSoon, std::function<void(ElementId)> click,
                   std::function<bool()> blocked);

    void press(ElementId id);
    /// Gives the waiting presses soon, after what held them back has ended.
    void resume();

  private:
    void deliver();
    void retryKeptCall() override { deliver(); }

    RunSoon runSoon_;
    std::function<void(ElementId)> click_;
    std::function<bool()> blocked_;
    std::deque<ElementId> waiting_;
    bool scheduled_ = false;
    /// Shared with the scheduled deliveries: they do nothing once this is gone.
    std::shared_ptr<ElementPresses*> self_;
};

} // namespace ticker
