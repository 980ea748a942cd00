#pragma once

#include "news/display_text.h"
#include "news/headline_store.h"
#include "schedule/daytime.h"

#include <cstdint>
#include <string>

namespace ticker {

class AlertSound;
class AppServices;
class BarControls;
class BarModel;
class BarWindow;
class HttpFetch;
class RevealWipe;
class Schedule;
class Shell;
class Timer;
class WorkArea;
struct BarScheme;
struct SettingsValues;

/// The copy of the latest feed in the program folder.
inline constexpr const char* kNewsFileName = "news.txt";
inline constexpr const char* kNoNewsTitle = "No News";
inline constexpr const char* kNoNewsDescription =
    "Sorry, but there is no news available at this time.";
inline constexpr const char* kCaptionPrefix = "Vornic News: Top Story: ";
inline constexpr const char* kBreakingBanner = "BREAKING NEWS";
inline constexpr const char* kStoryToolTip = "Click for Full Story";

/// The state of the ticker between its steps.
struct TickerState {
    std::int16_t CurrentHeadline = 0; ///< the item the next step shows
    std::string PreviousTopStory;     ///< title 0 as the running download found it
    DateTime TopStoryFirstSeen = 0;   ///< server time at which the top story was first seen
    FeedEncoding Encoding = FeedEncoding::Utf8; ///< what the latest feed's text is written in
    bool BreakingNews = false;
    bool BreakingPhase = false;        ///< in breaking news: the next step shows the banner
    bool FirstDownloadPending = false; ///< until the first download has gone through
};

/// True while a story first seen `elapsedDays` ago is still breaking news: the
/// elapsed time in days, written with four decimals, sorts at or below the
/// 30-second limit written the same way (a negative time sorts below it).
bool insideBreakingWindow(DateTime elapsedDays);

/// The news engine: downloads the feed into the headline store, decides on
/// breaking news, and shows one story at each step of the headline timer.
/// Owner of the headline store and the ticker state.
class Ticker {
  public:
    struct Services {
        HttpFetch& http;
        AppServices& app;
        Shell& shell;
        BarWindow& bar;
        BarModel& model;
        const BarScheme& scheme;
        BarControls& controls;
        RevealWipe& wipe;
        AlertSound& alert;
        WorkArea& workArea;
        Schedule& schedule;
        const SettingsValues& settings;
        Timer& TimerNews;
    };

    Ticker(Services services, std::string feedUrl);

    /// One download: fetch, keep `news.txt`, refill the store, repair the index,
    /// decide on breaking news, set the caption, and after the first download show
    /// the first story and start the headline timer. A failed fetch or file write
    /// ends the run there with everything as it was; false then.
    bool RozADIVID();
    /// One headline step.
    void TimerNews_Timer();
    /// Opens the story on show in the browser (its link as the feed meant it).
    void lblHeadline_Click();
    /// The hidden test: forgets the top story and downloads at once.
    void cmdBreakingNews_Click();

    /// Start-up: the first story is step 0, and the first download is armed.
    void resetCurrentHeadline() { state_.CurrentHeadline = 0; }
    void armFirstDownload() { state_.FirstDownloadPending = true; }

    const TickerState& state() const { return state_; }
    const HeadlineStore& store() const { return store_; }

  private:
    /// Stored feed text as the bar shows it.
    std::string shown(const std::string& stored) const;
    void decideBreakingNews();
    void startBreakingNews();
    void endBreakingNews();
    void restartTimerNews();
    void redock();
    void showHeadline();
    void showDescription();

    Services s_;
    std::string feedUrl_;
    HeadlineStore store_;
    TickerState state_;
};

} // namespace ticker
