#pragma once

#include "news/display_text.h"
#include "news/headline_store.h"
#include "schedule/daytime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ticker {

class HttpFetch;
class Timer;
struct SettingsValues;

/// The copy of the latest feed in the program folder.
inline constexpr const char* kNewsFileName = "news.txt";
inline constexpr const char* kNoNewsTitle = "No News";
inline constexpr const char* kNoNewsDescription =
    "Sorry, but there is no news available at this time.";
inline constexpr const char* kCaptionPrefix = "Vornic News: Top Story: ";
inline constexpr const char* kBreakingBanner = "BREAKING NEWS";

/// The state of the ticker between its steps.
struct TickerState {
    std::int16_t CurrentHeadline = 0; ///< the item the next step shows
    std::string PreviousTopStory;     ///< title 0 as the running download found it
    DateTime TopStoryFirstSeen = 0;   ///< server time at which the top story was first seen
    FeedEncoding encoding = FeedEncoding::Utf8; ///< what the latest feed's text is written in
    bool BreakingNews = false;
    bool BreakingPhase = false;        ///< in breaking news: the next step shows the banner
    bool FirstDownloadPending = false; ///< until the first download has gone through
};

/// What one headline step shows, as a person reads it (UTF-8, references decoded).
struct HeadlineStep {
    std::string headline;    ///< the story's title in capitals, or the banner
    std::string description; ///< the story's description, or in the banner's step its title
    bool breakingNews = false;
    bool banner = false; ///< the headline is the breaking-news banner, not a story's title
    bool operator==(const HeadlineStep&) const = default;
};

/// True while a story first seen `elapsedDays` ago is still breaking news: the
/// elapsed time in days, written with four decimals, sorts at or below the
/// 30-second limit written the same way (a negative time sorts below it).
bool insideBreakingWindow(DateTime elapsedDays);

/// The time since the top story was first seen, in days: the longer of what the server's
/// clock says (`byServer`) and what the steady clock measured (`bySteadyMilliseconds`). A
/// server whose clock stands still or steps back cannot hold breaking news on; one whose
/// clock steps forward, or that tells the time a sleeping machine's clock missed, ends it.
DateTime breakingElapsed(DateTime byServer, std::int64_t bySteadyMilliseconds);

/// The news engine: downloads the feed into the headline store, decides on breaking
/// news, and at each step of its timer chooses the story to show. It knows nothing of
/// the bar: it says what to show through its hooks. Owner of the headline store and
/// the ticker state.
class NewsEngine {
  public:
    struct Services {
        HttpFetch& http;
        const SettingsValues& settings;
        /// The headline timer; the engine sets its interval and switches it.
        Timer& TimerNews;
    };
    struct Hooks {
        /// The folder that keeps `news.txt`.
        std::function<std::string()> programFolder;
        /// The time server's time now.
        std::function<DateTime()> serverTime;
        /// The steady clock, in milliseconds: it goes on while the machine sleeps and is
        /// never set.
        std::function<std::int64_t()> steadyMilliseconds;
        /// The top story changed or was confirmed: the window's title, in full.
        std::function<void(const std::string& caption)> showCaption;
        /// One headline step: the bar shows `step` and wipes it into view.
        std::function<void(const HeadlineStep& step)> showStep;
        /// Breaking news begins, before its first step: the bar comes back to the
        /// user's eye and the alert sounds.
        std::function<void()> breakingNewsStarts;
        /// The hidden test restarts the download schedule.
        std::function<void()> restartSchedule;
    };

    NewsEngine(Services services, Hooks hooks, std::string feedUrl);

    /// One download: fetch, keep `news.txt`, refill the store, repair the index,
    /// decide on breaking news, set the caption, and after the first download show
    /// the first story and start the headline timer. A failed fetch or file write
    /// ends the run there with everything as it was (a pending first download stays
    /// pending): the schedule's next trigger tries again.
    void DownloadNews();
    /// One headline step.
    void TimerNews_Timer();
    /// The hidden test: forgets the top story and downloads at once.
    void cmdBreakingNews_Click();
    /// The link of the story on show, as the browser must get it.
    std::string linkOnShow() const;

    /// Start-up: the headline timer, still off, gets the top story's hold time, and the
    /// first story is step 0. The engine alone sets the timer's interval: here, and at
    /// each step for the story it shows next.
    void prepareRotation();
    /// Start-up's last step: the first download is armed.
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
    /// How long the story in slot `item` stays up, in milliseconds.
    std::int32_t holdMilliseconds(std::int16_t item) const;

    Services services_;
    Hooks hooks_;
    std::string feedUrl_;
    HeadlineStore store_;
    TickerState state_;
    /// The steady clock's reading when the top story was first seen.
    std::int64_t topStoryFirstSeenSteady_ = 0;
};

} // namespace ticker
