#pragma once

#include "app/alert_sound.h"
#include "app/program_config.h"
#include "news/news_engine.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "schedule/schedule.h"
#include "settings/frm_settings.h"
#include "settings/settings.h"
#include "window/bar_controls.h"
#include "window/bar_model.h"
#include "window/bar_scheme.h"
#include "window/headline_presenter.h"
#include "window/reveal_wipe.h"
#include "window/work_area.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ticker {

class Timer;

/// The ticker bar window: owns the program's parts, wires them together, runs
/// start-up and shut-down and hands every event of the bar to the part that handles it
/// (the mouse and the keys to the bar's controls).
class FrmMain : public BarEvents {
  public:
    FrmMain(Platform& platform, TickerConfig config);
    ~FrmMain() override;

    /// Start-up. Ends the process at once when another copy of the program runs.
    void Form_Load();
    /// Shut-down: stops the animation, closes the sound system, deletes the alert
    /// file and ends the process.
    void Form_Unload();

    // Events of the bar window.
    void mouseDown(double x, double y, std::int16_t button, std::int16_t shift) override;
    void mouseUp(double x, double y, std::int16_t button, std::int16_t shift) override;
    void mouseMove(double x, double y, std::int16_t button, std::int16_t shift) override;
    void keyUp(std::int16_t keyCode, std::int16_t shift) override;
    void systemClose() override;
    /// The work area, the screens or their resolution changed: the work area is measured
    /// again, and the bar docked on it at once unless the user dragged it away and a screen
    /// still shows it (`barAfterDesktopChange`); in the middle of a drag it stays under the
    /// mouse, and the drag's snap uses the new work area. Breaking news and the expand button
    /// widen the bar to the new work area's width from then on.
    void desktopChanged() override;

    const BarModel& model() const { return model_; }
    const Settings& settings() const { return settings_; }
    const NewsEngine& news() const { return news_; }
    const Schedule& schedule() const { return schedule_; }
    const WorkArea& workArea() const { return workArea_; }
    const BarControls& controls() const { return controls_; }
    const AlertSound& alert() const { return alert_; }
    const FrmSettings& settingsDialog() const { return settingsDialog_; }
    Timer& TimerNews() { return *TimerNews_; }

  private:
    /// Runs one event's handler and repaints the bar when it changed the model.
    template <typename Handler> void handle(Handler&& handler);
    void dock();
    /// A click on the story (the bar's controls report it): opens it in the browser.
    void lblHeadline_Click();
    /// The news engine's hooks: what it shows goes onto the bar.
    void showStep(const HeadlineStep& step);
    void breakingNewsStarts();
    /// A headline step docks the bar again unless it may be moved or is minimised.
    void redock();
    /// Moves the bar to `place`, docked, and stretches the headline band across the work area.
    void dockAt(const BarGeometry& place);
    void followDesktop();

    Platform& platform_;
    TickerConfig config_;
    Settings settings_;
    WorkArea workArea_;
    AlertSound alert_;
    BarScheme scheme_;
    BarModel model_;
    std::unique_ptr<Timer> TimerTickTock_;
    std::unique_ptr<Timer> TimerNews_;
    RevealWipe wipe_;
    BarControls controls_;
    Schedule schedule_;
    NewsEngine news_;
    FrmSettings settingsDialog_;
    std::uint64_t paintedRevision_ = 0;
};

} // namespace ticker
