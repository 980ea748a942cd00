/*
 * Downloads the feed, saves it as news.txt, reads its items back from that copy into the headline
 * store and decides on breaking news by comparing the top story with the one held before the
 * fetch. Each timer step builds a HeadlineStep from the store and the ticker state and hands it to
 * showStep; the bar is reached only through the hooks. CurrentHeadline names the next story to
 * show, so linkOnShow looks one slot back.
 */
#include "news/news_engine.h"

#include "news/feed_extraction.h"
#include "news/text_replace.h"
#include "platform/file_helpers.h"
#include "platform/http_fetch.h"
#include "platform/native_path.h"
#include "platform/timer.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace ticker {

namespace {

constexpr std::int16_t kLastRotationIndex = 4;
constexpr std::int32_t kMillisecondsPerSecond = 1000;

/// The 30 seconds of the breaking-news window, in days.
constexpr DateTime kBreakingLimit = 30.0 / 86400.0;
constexpr double kMillisecondsPerDay = 86'400'000.0;

// Four decimals as printf rounds them; the breaking-news test compares these strings, not the
// numbers.
std::string fourDecimals(double days) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", days);
    return text;
}

} // namespace

// The limit prints as "0.0003": 25 seconds (0.000289 days) also prints "0.0003" and is inside, 31
// seconds ("0.0004") is outside; a leading '-' sorts before '0'.
bool insideBreakingWindow(DateTime elapsedDays) {
    return fourDecimals(elapsedDays) <= fourDecimals(kBreakingLimit);
}

// Server says 10 s (0.000116 days), steady clock 40000 ms (0.000463 days): the larger, 0.000463,
// prints "0.0005" and ends the window.
DateTime breakingElapsed(DateTime byServer, std::int64_t bySteadyMilliseconds) {
    return std::max(byServer, static_cast<DateTime>(bySteadyMilliseconds) / kMillisecondsPerDay);
}

NewsEngine::NewsEngine(Services services, Hooks hooks, std::string feedUrl)
    : services_(services), hooks_(std::move(hooks)), feedUrl_(std::move(feedUrl)) {}

void NewsEngine::DownloadNews() {
    // Taken before the fetch so decideBreakingNews can tell whether this download brought a new
    // top story.
    state_.PreviousTopStory = store_.NewsTitles.at(0);

    const FetchResult feed = services_.http.fetch(feedUrl_);
    if (!feed.ok) {
        return;
    }
    const std::string newsFile = programFile(hooks_.programFolder(), kNewsFileName);
    if (!CreateNewTextFile(feed.body, newsFile)) {
        return;
    }
    std::ifstream copy(nativePath(newsFile), std::ios::binary);
    if (!copy) {
        return;
    }
    const std::vector<FeedItem> items = extractItems(copy);
    state_.encoding = declaredEncoding(feed.body);
    // Only slots below items.size() are written; later slots keep the stories an earlier download
    // put there.
    for (std::size_t i = 0; i < items.size(); ++i) {
        store_.NewsTitles.at(i) = items[i].title;
        store_.NewsLinks.at(i) = items[i].link;
        store_.NewsDescriptions.at(i) = items[i].description;
    }

    const auto end = static_cast<std::int16_t>(store_.endOfList());
    const std::int16_t last = static_cast<std::int16_t>(end - 1);
    // With three items end is 3 and last 2, so a next index of 4 goes back to 0; with none, last
    // is -1 and the index becomes 0.
    if (state_.CurrentHeadline > std::min(last, kLastRotationIndex)) {
        state_.CurrentHeadline = 0;
    }
    if (end == 0) {
        store_.NewsTitles.at(0) = kNoNewsTitle;
        store_.NewsDescriptions.at(0) = kNoNewsDescription;
    }
    // The first download's top story is only the starting point and never counts as breaking news.
    if (!state_.FirstDownloadPending) {
        decideBreakingNews();
    }
    hooks_.showCaption(kCaptionPrefix + shown(store_.NewsTitles.at(0)));
    if (state_.FirstDownloadPending) {
        state_.FirstDownloadPending = false;
        TimerNews_Timer();
        services_.TimerNews.setEnabled(true);
    }
}

std::string NewsEngine::shown(const std::string& stored) const {
    return displayText(stored, state_.encoding);
}

void NewsEngine::decideBreakingNews() {
    const bool newTopStory = store_.NewsTitles.at(0) != state_.PreviousTopStory;
    const DateTime now = hooks_.serverTime();
    const std::int64_t steadyNow = hooks_.steadyMilliseconds();
    // A new top story restarts both clocks of the window; an unchanged one keeps its first-seen
    // times.
    if (newTopStory) {
        state_.TopStoryFirstSeen = now;
        topStoryFirstSeenSteady_ = steadyNow;
    }
    if (insideBreakingWindow(breakingElapsed(now - state_.TopStoryFirstSeen,
                                             steadyNow - topStoryFirstSeenSteady_))) {
        // Only a new story starts breaking news; a new story during breaking news just restarts
        // the window.
        if (newTopStory && !state_.BreakingNews) {
            startBreakingNews();
        }
    } else if (state_.BreakingNews) {
        endBreakingNews();
    }
}

void NewsEngine::startBreakingNews() {
    hooks_.breakingNewsStarts();
    state_.BreakingNews = true;
    state_.BreakingPhase = true;
    // The banner goes up at once rather than waiting for the running interval; the timer restart
    // follows it.
    TimerNews_Timer();
    restartTimerNews();
}

void NewsEngine::endBreakingNews() {
    state_.BreakingNews = false;
    state_.CurrentHeadline = 1;
    restartTimerNews();
    TimerNews_Timer();
}

void NewsEngine::restartTimerNews() {
    services_.TimerNews.setEnabled(false);
    services_.TimerNews.setEnabled(true);
}

void NewsEngine::prepareRotation() {
    services_.TimerNews.setInterval(holdMilliseconds(0));
    state_.CurrentHeadline = 0;
}

std::int32_t NewsEngine::holdMilliseconds(std::int16_t item) const {
    // Hold times are turned into milliseconds in 32 bits, so every two-digit time works.
    const std::int32_t seconds =
        item == 0 ? services_.settings.TopStoryHold : services_.settings.AltHeadlines;
    return seconds * kMillisecondsPerSecond;
}

void NewsEngine::TimerNews_Timer() {
    // The item about to be shown decides how long it stays.
    services_.TimerNews.setInterval(holdMilliseconds(state_.CurrentHeadline));

    HeadlineStep step;
    step.breakingNews = state_.BreakingNews;
    if (!state_.BreakingNews) {
        const auto item = static_cast<std::size_t>(state_.CurrentHeadline);
        step.headline = toCapitals(shown(store_.NewsTitles.at(item)));
        step.description = shown(store_.NewsDescriptions.at(item));
    } else if (state_.BreakingPhase) {
        step.headline = kBreakingBanner;
        step.banner = true;
        step.description = shown(store_.NewsTitles.at(0));
    } else {
        step.headline = toCapitals(shown(store_.NewsTitles.at(0)));
        step.description = shown(store_.NewsDescriptions.at(0));
    }
    // Banner and story alternate: a banner step shows the title as its description, the next step
    // the story itself.
    if (state_.BreakingNews) {
        state_.BreakingPhase = !state_.BreakingPhase;
    }
    hooks_.showStep(step);

    ++state_.CurrentHeadline;
    if (state_.CurrentHeadline > kLastRotationIndex) {
        state_.CurrentHeadline = 0;
    }
}

std::string NewsEngine::linkOnShow() const {
    // CurrentHeadline has already moved past the story on show: at 3 slot 2 is on show; at 0 the
    // rotation wrapped from 4, so slot 4.
    std::size_t slot = kLastRotationIndex;
    if (state_.BreakingNews) {
        slot = 0;
    } else if (state_.CurrentHeadline != 0) {
        slot = static_cast<std::size_t>(state_.CurrentHeadline - 1);
    }
    return linkToOpen(store_.NewsLinks.at(slot), state_.encoding);
}

void NewsEngine::cmdBreakingNews_Click() {
    // With title 0 empty, the download's top story differs from PreviousTopStory and counts as
    // new.
    store_.NewsTitles.at(0).clear();
    store_.NewsDescriptions.at(0).clear();
    hooks_.restartSchedule();
    DownloadNews();
}

} // namespace ticker
