#pragma once

#include <cstdint>
#include <functional>

namespace ticker {

class BarModel;
class BarWindow;
class WorkArea;
struct SettingsValues;

/// The bar's own controls: the four window buttons, the drag with its snaps, the
/// pointer over the surface, the settings logo, the name plate and the test key.
/// Owner of `Collapsed`.
class BarControls {
  public:
    struct Commands {
        std::function<void()> showSettings;     ///< the settings logo was pressed
        std::function<void()> openHomePage;     ///< the name plate was pressed
        std::function<void()> breakingNewsTest; ///< the hidden test key
        std::function<void()> unload;           ///< close: shut the program down
    };

    BarControls(BarWindow& bar, BarModel& model, const WorkArea& workArea,
                const SettingsValues& settings, Commands commands);

    bool Collapsed() const { return Collapsed_; }
    /// A breaking story expands a collapsed bar: the flag drops and the collapse
    /// button shows again. The caller sets the width.
    void clearCollapsed();

    void imgCollapse_Click();
    void imgExpand_Click();
    void imgMinimise_Click();
    void imgClose_Click();
    /// A press on the window's own surface: when the bar may be moved, the user
    /// drags it; released within 150 twips of a docked edge, it snaps onto it.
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
    bool Collapsed_ = false;
};

/// The snap of one edge after a drag: `docked` when `edge` lies within 150 twips of
/// it (both ends included), else `edge`.
std::int32_t snapEdge(std::int32_t edge, std::int32_t docked);

} // namespace ticker
