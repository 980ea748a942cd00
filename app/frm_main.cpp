/*
 * Builds the ticker's parts into one bar window and routes every event of the bar, its timers and
 * its socket through them. The constructor hands each part callbacks into the others: the schedule
 * starts news downloads, the news engine puts steps onto the bar, and the settings dialog rewrites
 * the alert sound. Form_Load then runs start-up in a fixed order and enables the timers. Each
 * event handler runs inside handle, which repaints the bar only when the model's revision moved.
 * Form_Unload stops the animation and the sound before it deletes the alert file and ends the
 * process.
 */
#include "app/frm_main.h"

#include "platform/app_services.h"
#include "platform/atomic_file.h"
#include "platform/file_helpers.h"
#include "platform/native_path.h"
#include "platform/startup_marks.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"
#include "settings/open_link.h"
#include "settings/register_startup.h"
#include "window/desktop_change.h"
#include "window/headline_presenter.h"

#include <filesystem>
#include <vector>

namespace ticker {

namespace {
constexpr std::int32_t kTickTockMilliseconds = 1000;
// Window sizes are given in twips, so the bar's inner height in pixels is multiplied by
// kTwipsPerPixel.
constexpr std::int32_t kBarHeightTwips = kBarInnerHeight * kTwipsPerPixel;
} // namespace

// Members are built in the header's declaration order, not this list's order. news_ dereferences
// TimerNews_, so TimerNews_ must stay declared before it. The lambdas only capture this, so
// schedule_'s hooks may name news_, which is built later, as long as nothing calls them during
// construction.
FrmMain::FrmMain(Platform& platform, TickerConfig config)
    : platform_(platform), config_(std::move(config)),
      alert_(platform.sound, platform.app, platform.messages), model_(platform.text),
      TimerTickTock_(platform.timers.createTimer()), TimerNews_(platform.timers.createTimer()),
      wipe_(model_, scheme_), controls_(platform.bar, model_, workArea_, settings_.values(),
                                        BarControls::Commands{
                                            [this] { settingsDialog_.show(); },
                                            [this] { OpenLink(platform_.shell, config_.homeUrl); },
                                            [this] { lblHeadline_Click(); },
                                            [this] { news_.cmdBreakingNews_Click(); },
                                            [this] { Form_Unload(); },
                                        }),
      schedule_(platform.socket, platform.timers, config_.timeHost, config_.timePort,
                Schedule::Hooks{
                    [this] { news_.DownloadNews(); },
                    [this] { return news_.state().FirstDownloadPending; },
                }),
      news_(NewsEngine::Services{platform.http, settings_.values(), *TimerNews_},
            NewsEngine::Hooks{
                [this] { return platform_.app.programFolder(); },
                [this] { return schedule_.serverTimeNow(); },
                [this] { return platform_.timers.steadyMilliseconds(); },
                [this](const std::string& caption) { platform_.bar.setCaption(caption); },
                [this](const HeadlineStep& step) { showStep(step); },
                [this] { breakingNewsStarts(); },
                [this] { schedule_.resetDownloadTickCount(); },
            },
            config_.newsUrl),
      settingsDialog_(
          FrmSettings::Services{settings_, platform.app, platform.registry, platform.messages,
                                platform.shell, platform.dialogs,
                                [this](WindowBase& dialog) { alert_.PrepareAlertSound(dialog); }},
          config_.creditUrl) {
    // The one-second heartbeat drives the schedule. It stays disabled until Form_Load.
    TimerTickTock_->setInterval(kTickTockMilliseconds);
    // Timer and socket callbacks go through handle, so a model change they cause reaches the
    // screen.
    TimerTickTock_->onTimer([this] { handle([this] { schedule_.TimerTickTock_Timer(); }); });
    TimerNews_->onTimer([this] { handle([this] { news_.TimerNews_Timer(); }); });
    platform_.socket.onDataArrival([this](std::int32_t bytes) {
        handle([this, bytes] { schedule_.WinsockTime_DataArrival(bytes); });
    });
}

FrmMain::~FrmMain() = default;

// Example: the revision painted last is 7. A handler that leaves it at 7 costs no repaint. One
// that moves it to 9 triggers a single modelChanged, and 9 is recorded as painted.
template <typename Handler> void FrmMain::handle(Handler&& handler) {
    handler();
    if (model_.revision() != paintedRevision_) {
        paintedRevision_ = model_.revision();
        platform_.bar.modelChanged();
    }
}

void FrmMain::Form_Load() {
    // A second copy stops here, before it touches the shared files or the sound output.
    if (platform_.app.previousInstance()) {
        platform_.app.endProcess();
    }
    // The heartbeat runs from the window's creation.
    TimerTickTock_->setEnabled(true);

    applyColourScheme(scheme_, model_);
    setFontNames(scheme_);
    const std::string folder = platform_.app.programFolder();
    // Writes of an earlier run that were cut short leave their temporary copies.
    removeLeftoverTemporaries(folder, {kSettingsFileName, kNewsFileName, kAlertFileName},
                              std::filesystem::file_time_type::clock::now());
    // Settings come before RegisterStartup and the alert, because both read settings_.values().
    settings_.LoadSettings(folder);
    markStartup("settings");
    RegisterStartup(platform_.registry, platform_.messages, platform_.app.exeName(),
                    platform_.app.exePath(), settings_.values().Startup);
    markStartup("log-on-entry");
    platform_.app.setCurrentDirectory(folder);
    alert_.openSoundSystem(platform_.bar);
    markStartup("sound-output");
    // The alert file is written only with the alert switched on. breakingNewsStarts checks the
    // same setting before playing.
    if (settings_.values().BreakingNewsSFX) {
        alert_.PrepareAlertSound(platform_.bar);
    }
    markStartup("alert-copy");
    news_.prepareRotation();
    // The work area must be measured before dock(), which places the bar on it.
    workArea_.GetWorkArea(platform_.app);
    schedule_.SyncServerTime();
    markStartup("time-query");
    schedule_.resetDownloadTickCount();
    dock();
    SetTopMost(platform_.bar, true);
    // The animation timer exists only from here on. That is why Form_Unload tests TimerAnim() for
    // null.
    wipe_.createTimer(platform_.timers);
    wipe_.TimerAnim()->onTick([this](std::int32_t) {
        handle([this] { wipe_.TimerAnim_Timer(news_.state().BreakingNews); });
    });
    news_.armFirstDownload();

    // Start-up changes were not made through handle, so the revision is synced and the bar
    // repainted once by hand.
    paintedRevision_ = model_.revision();
    platform_.bar.modelChanged();
    markStartup("docked");
    platform_.bar.show();
    markStartup("shown");
}

void FrmMain::dock() {
    // The first docking passes width 0 and not collapsed. The headline strip is then fitted to the
    // width the bar really got, converted to pixels.
    const BarGeometry docked = dockedBar(workArea_, 0, kBarHeightTwips, false);
    platform_.bar.move(docked.left, docked.top, docked.width, docked.height);
    fitHeadlineStrip(model_, static_cast<double>(platform_.bar.width()) / kTwipsPerPixel);
}

// The work area is re-measured, but the bar keeps its current size and collapsed state.
void FrmMain::redock() {
    workArea_.GetWorkArea(platform_.app);
    dockAt(
        dockedBar(workArea_, platform_.bar.width(), platform_.bar.height(), controls_.Collapsed()));
}

void FrmMain::dockAt(const BarGeometry& place) {
    platform_.bar.move(place.left, place.top, place.width, place.height);
    controls_.markDocked();
    // The headline band follows the work area's width, not the bar's, so it still spans the screen
    // when the bar is collapsed.
    model_.setWidth(
        ElementId::HeadlineBand,
        headlineBandWidth(model_, static_cast<double>(workArea_.WorkAreaWidth()) / kTwipsPerPixel));
}

void FrmMain::followDesktop() {
    // The work area is measured even during a drag, so the drag's snap uses the new one while the
    // bar stays under the mouse.
    workArea_.GetWorkArea(platform_.app);
    if (controls_.dragging()) {
        return;
    }
    BarWindow& bar = platform_.bar;
    std::vector<TwipsRect> screens;
    for (const ScreenRect& screen : platform_.app.screens()) {
        screens.push_back(twipsOf(screen));
    }
    const BarGeometry now{bar.left(), bar.top(), bar.width(), bar.height()};
    const auto place = barAfterDesktopChange(workArea_, screens, now, controls_.draggedAway(),
                                             controls_.Collapsed());
    // No place means the bar stays where it is, for instance when it was dragged away and a screen
    // still shows it.
    if (!place) {
        return;
    }
    dockAt(*place);
    SetTopMost(bar, true);
}

void FrmMain::showStep(const HeadlineStep& step) {
    // A minimised bar or a moveable one is not pulled back into place.
    if (platform_.bar.windowState() == WindowState::Normal && !settings_.values().Moveable) {
        redock();
    }
    // The bands are covered before the new text goes on. wipe_.switchOn then reveals them.
    setStoryPointers(model_);
    coverBands(model_);
    showHeadline(model_, scheme_, step.headline, step.breakingNews);
    model_.setAlert(ElementId::Headline, step.banner);
    showDescription(model_, scheme_, step.description,
                    static_cast<double>(platform_.bar.width()) / kTwipsPerPixel);
    wipe_.switchOn();
}

void FrmMain::breakingNewsStarts() {
    controls_.clearCollapsed();
    platform_.bar.setWindowState(WindowState::Normal);
    // The bar widens to the full work area, keeping its left and top.
    platform_.bar.move(platform_.bar.left(), platform_.bar.top(), workArea_.WorkAreaWidth(),
                       platform_.bar.height());
    if (settings_.values().BreakingNewsSFX) {
        alert_.PlayAlertSound();
    }
}

void FrmMain::lblHeadline_Click() {
    OpenLink(platform_.shell, news_.linkOnShow());
}

void FrmMain::Form_Unload() {
    // The animation stops first, so no tick runs while the parts are torn down.
    if (MillisecondTimer* anim = wipe_.TimerAnim()) {
        anim->setEnabled(false);
    }
    // The sound library may still read the alert file, so it is closed before the file is deleted.
    alert_.closeSoundSystem();
    platform_.app.processEvents();
    const std::string alertFile = programFile(platform_.app.programFolder(), kAlertFileName);
    if (FExists(alertFile)) {
        // Passing an error_code makes a failed delete silent instead of throwing. Shut-down goes
        // on either way.
        std::error_code ignored;
        std::filesystem::remove(nativePath(alertFile), ignored);
    }
    wipe_.releaseTimer();
    platform_.app.endProcess();
}

void FrmMain::mouseDown(double x, double y, std::int16_t button, std::int16_t /*shift*/) {
    handle([&] { controls_.mouseDown(x, y, button); });
}

void FrmMain::mouseUp(double x, double y, std::int16_t button, std::int16_t /*shift*/) {
    handle([&] { controls_.mouseUp(x, y, button); });
}

void FrmMain::mouseMove(double x, double y, std::int16_t /*button*/, std::int16_t /*shift*/) {
    handle([&] { controls_.mouseMove(x, y); });
}

void FrmMain::keyUp(std::int16_t keyCode, std::int16_t shift) {
    handle([&] { controls_.Form_KeyUp(keyCode, shift); });
}

void FrmMain::systemClose() {
    // This skips handle, because Form_Unload ends the process and nothing is left to repaint.
    Form_Unload();
}

void FrmMain::desktopChanged() {
    handle([this] { followDesktop(); });
}

} // namespace ticker
