#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace ticker {

class BarModel;
class BarWindow;
class WorkArea;
enum class ElementId : std::uint8_t;
struct SettingsValues;

/// The bar's own controls: the four window buttons, the drag with its snaps, the
/// pointer over the surface, the settings logo, the name plate, the story's two lines and
/// the test key. Each of the bar's mouse events comes here and goes to the handler of the
/// element under the mouse. Owner of `Collapsed`.
class BarControls {
  public:
    struct Commands {
        std::function<void()> showSettings;     ///< the settings logo was pressed
        std::function<void()> openHomePage;     ///< the name plate was pressed
        std::function<void()> openStory;        ///< the headline or the description was clicked
        std::function<void()> breakingNewsTest; ///< the hidden test key
        std::function<void()> unload;           ///< close: shut the program down
    };

    BarControls(BarWindow& bar, BarModel& model, const WorkArea& workArea,
                const SettingsValues& settings, Commands commands);

    bool Collapsed() const { return Collapsed_; }
    /// A breaking story expands a collapsed bar: the flag drops and the collapse
    /// button shows again. The caller sets the width.
    void clearCollapsed();

    /// True when the user dragged the bar off its docked place: its last drag ended with its left
    /// edge off the work area's left edge or its top off the docked top (after the snaps), and
    /// the program has not docked it since (`markDocked`).
    bool draggedAway() const { return draggedAway_; }
    /// The program put the bar at its docked place.
    void markDocked() { draggedAway_ = false; }
    /// True while the user drags the bar (inside `Form_MouseDown`).
    bool dragging() const { return dragging_; }

    /// A press of `button` (a `mouse_button` mask) at (x, y), in the bar's pixels. Any
    /// button: on the settings logo it opens the settings, on the name plate the home page,
    /// and on the window's own surface (no element there) it starts a drag. A left press is
    /// kept for the release.
    void mouseDown(double x, double y, std::int16_t button);
    /// A release: a click when it is the left button's and lands on the element that the
    /// left press took. A click on a window button runs its handler; on the headline or the
    /// description it opens the story on show. Any other release does nothing.
    void mouseUp(double x, double y, std::int16_t button);
    /// The mouse moving over the bar: over the window's own surface it sets the pointer.
    void mouseMove(double x, double y);

    void imgCollapse_Click();
    void imgExpand_Click();
    void imgMinimise_Click();
    void imgClose_Click();
    /// A press on the window's own surface: when the bar may be moved, the user
    /// drags it; released within 150 twips of a docked edge, it snaps onto it. The work area is
    /// read after the release: a change of the desktop during the drag counts.
    void Form_MouseDown();
    void Form_MouseMove();
    void Logo_MouseDown();
    void NamePlate_MouseDown();
    void Form_KeyUp(std::int16_t keyCode, std::int16_t shift);

  private:
    BarWindow& bar_;
    BarModel& model_;
    const WorkArea& workArea_;
    const SettingsValues& settings_;
    Commands commands_;
    /// The element that the left button's press took, until its release.
    std::optional<ElementId> pressed_;
    bool Collapsed_ = false;
    bool draggedAway_ = false;
    bool dragging_ = false;
};

/// The snap of one edge after a drag: `docked` when `edge` lies within 150 twips of
/// it (both ends included), else `edge`.
std::int32_t snapEdge(std::int32_t edge, std::int32_t docked);

} // namespace ticker
