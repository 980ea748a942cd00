/*
 * Runs the ticker bar directly through its services: RozADIVID downloads the feed into the
 * headline store and decides on breaking news by server time alone, and each TimerNews_Timer step
 * redocks the bar, sets the hold time, lays out the headline and description shapes, fills both
 * labels and starts the wipe. showHeadline reads BreakingPhase and showDescription then flips it,
 * so the two must run in that order within a step. CurrentHeadline names the next story, so a
 * click on the headline opens the previous slot's link.
 */
#include "news/ticker.h"

#include "app/alert_sound.h"
#include "platform/file_helpers.h"
#include "window/work_area.h"
#include "news/feed_extraction.h"
#include "news/text_replace.h"
#include "platform/app_services.h"
#include "platform/http_fetch.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "schedule/schedule.h"
#include "settings/open_link.h"
#include "settings/settings.h"
#include "window/bar_controls.h"
#include "window/bar_model.h"
#include "window/bar_scheme.h"
#include "window/reveal_wipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace ticker {

namespace {

constexpr std::int16_t kLastRotationIndex = 4;
constexpr double kHeadlinePoints = 18;
constexpr double kDescriptionPoints = 10;
/// The shrinking loops stop here; a text that is still too wide is clipped.
constexpr double kSmallestPoints = 6;
constexpr double kBoldAboveWidth = 800;
constexpr std::int32_t kMillisecondsPerSecond = 1000;

/// The 30 seconds of the breaking-news window, in days.
constexpr DateTime kBreakingLimit = 30.0 / 86400.0;

std::string fourDecimals(double days) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", days);
    return text;
}

/// Rounds to the nearest whole number, a half to the even neighbour.
double roundEven(double v) {
    // Ties go to the even neighbour under the default rounding mode: 2.5 becomes 2 and 3.5 becomes
    // 4.
    return std::nearbyint(v);
}

} // namespace

bool insideBreakingWindow(DateTime elapsedDays) {
    return fourDecimals(elapsedDays) <= fourDecimals(kBreakingLimit);
}

Ticker::Ticker(Services services, std::string feedUrl)
    : s_(services), feedUrl_(std::move(feedUrl)) {}

// True once the copy has been read into the store; false, with the store untouched, when the
// fetch, the news.txt write or reopening the copy fails.
bool Ticker::RozADIVID() {
    state_.PreviousTopStory = store_.NewsTitles.at(0);

    const FetchResult feed = s_.http.fetch(feedUrl_);
    if (!feed.ok) {
        return false;
    }
    const std::string newsFile = programFile(s_.app.programFolder(), kNewsFileName);
    if (!CreateNewTextFile(feed.body, newsFile)) {
        return false;
    }
    std::ifstream copy(newsFile, std::ios::binary);
    if (!copy) {
        return false;
    }
    const std::vector<FeedItem> items = extractItems(copy);
    state_.Encoding = declaredEncoding(feed.body);
    for (std::size_t i = 0; i < items.size(); ++i) {
        store_.NewsTitles.at(i) = items[i].title;
        store_.NewsLinks.at(i) = items[i].link;
        store_.NewsDescriptions.at(i) = items[i].description;
    }

    // Keeps the next story inside both the list and the rotation; with no items last is -1 and the
    // index goes to 0.
    const auto end = static_cast<std::int16_t>(store_.endOfList());
    const std::int16_t last = static_cast<std::int16_t>(end - 1);
    if (state_.CurrentHeadline > std::min(last, kLastRotationIndex)) {
        state_.CurrentHeadline = 0;
    }
    if (end == 0) {
        store_.NewsTitles.at(0) = kNoNewsTitle;
        store_.NewsDescriptions.at(0) = kNoNewsDescription;
    }
    // The first download sets the starting top story and never counts as breaking news.
    if (!state_.FirstDownloadPending) {
        decideBreakingNews();
    }
    s_.bar.setCaption(kCaptionPrefix + shown(store_.NewsTitles.at(0)));
    if (state_.FirstDownloadPending) {
        state_.FirstDownloadPending = false;
        TimerNews_Timer();
        s_.TimerNews.setEnabled(true);
    }
    return true;
}

std::string Ticker::shown(const std::string& stored) const {
    return displayText(stored, state_.Encoding);
}

void Ticker::decideBreakingNews() {
    const bool newTopStory = store_.NewsTitles.at(0) != state_.PreviousTopStory;
    const DateTime now = s_.schedule.serverTimeNow();
    if (newTopStory) {
        state_.TopStoryFirstSeen = now;
    }
    // Only a new story starts breaking news; a new story during breaking news restarts the window
    // instead.
    if (insideBreakingWindow(now - state_.TopStoryFirstSeen)) {
        if (newTopStory && !state_.BreakingNews) {
            startBreakingNews();
        }
    } else if (state_.BreakingNews) {
        endBreakingNews();
    }
}

void Ticker::startBreakingNews() {
    // Breaking news brings the bar back: not collapsed, in normal state, as wide as the work area,
    // at its current place.
    s_.controls.clearCollapsed();
    s_.bar.setWindowState(WindowState::Normal);
    s_.bar.move(s_.bar.left(), s_.bar.top(), s_.workArea.WorkAreaWidth(), s_.bar.height());
    if (s_.settings.BreakingNewsSFX) {
        s_.alert.PlayAlertSound();
    }
    state_.BreakingNews = true;
    state_.BreakingPhase = true;
    // The banner step goes up at once rather than waiting for the running interval, and the timer
    // restart follows.
    TimerNews_Timer();
    restartTimerNews();
}

void Ticker::endBreakingNews() {
    state_.BreakingNews = false;
    state_.CurrentHeadline = 1;
    restartTimerNews();
    TimerNews_Timer();
}

void Ticker::restartTimerNews() {
    s_.TimerNews.setEnabled(false);
    s_.TimerNews.setEnabled(true);
}

void Ticker::redock() {
    using enum ElementId;
    s_.workArea.GetWorkArea(s_.app);
    const std::int32_t width =
        s_.controls.Collapsed() ? s_.bar.width() : s_.workArea.WorkAreaWidth();
    s_.bar.move(s_.workArea.WorkAreaLeft(), s_.workArea.dockedTop(s_.bar.height()), width,
                s_.bar.height());
    const Element& plate = s_.model[Image2];
    // The band reaches from the plate's right edge to the work area's: with a work-area width of
    // 1280 after division by kTwipsPerPixel and a plate at left 10, width 90, the band is 1180
    // wide.
    s_.model.setWidth(shpHeadlineBack,
                      static_cast<double>(s_.workArea.WorkAreaWidth()) / kTwipsPerPixel -
                          plate.width - plate.left);
}

void Ticker::TimerNews_Timer() {
    using enum ElementId;
    BarModel& m = s_.model;

    // Only a bar in normal state whose settings do not make it moveable is redocked at each step.
    if (s_.bar.windowState() == WindowState::Normal && !s_.settings.Moveable) {
        redock();
    }
    for (const ElementId label : {lblHeadline, lblDescription}) {
        m.setPointer(label, ElementPointer::Hand);
        m.setToolTip(label, kStoryToolTip);
    }

    // Hold times are turned into milliseconds in 32 bits, so every two-digit time works.
    std::int32_t interval = s_.settings.AltHeadlines * kMillisecondsPerSecond;
    if (state_.CurrentHeadline == 0) {
        interval = s_.settings.TopStoryHold * kMillisecondsPerSecond;
    }
    // The hold time depends on the story this step shows, chosen before the index advances.
    s_.TimerNews.setInterval(interval);

    const Element& band = m[shpHeadlineBack];
    m.setLeft(shpHeadline, band.left);
    m.setTop(shpHeadline, band.top);
    m.setWidth(shpHeadline, band.width);
    m.setHeight(shpHeadline, band.height);
    m.setLeft(shpDescription, band.left);
    // The description shape starts at the band's height, not its bottom edge, and fills the rest
    // of the inner height plus 5.
    m.setTop(shpDescription, band.height);
    m.setWidth(shpDescription, band.width);
    m.setHeight(shpDescription, kBarInnerHeight - band.height + 5);

    // Headline first: it reads BreakingPhase, which showDescription then flips for the next step.
    showHeadline();
    showDescription();

    s_.wipe.switchOn();
    ++state_.CurrentHeadline;
    if (state_.CurrentHeadline > kLastRotationIndex) {
        state_.CurrentHeadline = 0;
    }
}

void Ticker::showHeadline() {
    using enum ElementId;
    BarModel& m = s_.model;
    const Colour bar = s_.scheme.BarColour;

    std::string caption;
    // Breaking news inverts the colours, with bar-coloured text on white and the band white too;
    // otherwise white text on the bar colour.
    if (state_.BreakingNews) {
        caption = state_.BreakingPhase ? std::string(kBreakingBanner)
                                       : toCapitals(shown(store_.NewsTitles.at(0)));
        m.setFore(lblHeadline, bar);
        m.setBack(lblHeadline, kWhite);
        m.setFill(shpHeadlineBack, kWhite);
    } else {
        caption = toCapitals(
            shown(store_.NewsTitles.at(static_cast<std::size_t>(state_.CurrentHeadline))));
        m.setFore(lblHeadline, kWhite);
        m.setBack(lblHeadline, bar);
        m.setFill(shpHeadlineBack, bar);
        m.setFill(shpHeadline, bar);
    }
    m.setCaption(lblHeadline, labelCaption(caption));

    FontSpec font{s_.scheme.HeadlineFontName, kHeadlinePoints, false};
    m.setFont(lblHeadline, font);
    // Shrinks one point at a time from 18 until the measured label fits the band, stopping at 6.
    while (m[lblHeadline].width > m[shpHeadlineBack].width && font.points > kSmallestPoints) {
        font.points -= 1;
        m.setFont(lblHeadline, font);
    }

    const Element& band = m[shpHeadlineBack];
    const Element& logo = m[Image1];
    // Centres the label on the band: band top 0, height 25 and label height 21 give 0 + 12 - 10 =
    // 2.
    m.setTop(lblHeadline,
             band.top + roundEven(band.height / 2) - roundEven(m[lblHeadline].height / 2));
    m.setLeft(lblHeadline, logo.width + logo.left + 2);
}

void Ticker::showDescription() {
    using enum ElementId;
    BarModel& m = s_.model;

    std::string caption;
    if (!state_.BreakingNews) {
        caption = store_.NewsDescriptions.at(static_cast<std::size_t>(state_.CurrentHeadline));
    } else if (state_.BreakingPhase) {
        // The banner step shows the top story's title here, and the next step shows its
        // description.
        caption = store_.NewsTitles.at(0);
        state_.BreakingPhase = false;
    } else {
        caption = store_.NewsDescriptions.at(0);
        state_.BreakingPhase = true;
    }
    m.setCaption(lblDescription, labelCaption(shown(caption)));

    const double innerWidth = static_cast<double>(s_.bar.width()) / kTwipsPerPixel;
    // Bold only when the bar is wider than 800 after division by kTwipsPerPixel.
    FontSpec font{s_.scheme.DescriptionFontName, kDescriptionPoints, innerWidth > kBoldAboveWidth};
    m.setFont(lblDescription, font);
    // Only a description too wide for its shape switches to the narrow font, which then shrinks
    // point by point.
    if (m[lblDescription].width > m[shpDescription].width) {
        font.name = kNarrowDescriptionFont;
        m.setFont(lblDescription, font);
        while (m[lblDescription].width > m[shpDescription].width && font.points > kSmallestPoints) {
            font.points -= 1;
            m.setFont(lblDescription, font);
        }
    }

    const Element& band = m[shpHeadlineBack];
    const Element& logo = m[Image1];
    m.setTop(lblDescription,
             band.top + band.height + 10 - roundEven(m[lblDescription].height / 2) - 1);
    m.setLeft(lblDescription, logo.width + logo.left + 3);
}

void Ticker::lblHeadline_Click() {
    std::size_t slot = kLastRotationIndex;
    if (state_.BreakingNews) {
        slot = 0;
    } else if (state_.CurrentHeadline != 0) {
        // The story on show is the slot before CurrentHeadline; at 0 the rotation wrapped from 4.
        slot = static_cast<std::size_t>(state_.CurrentHeadline - 1);
    }
    OpenLink(s_.shell, linkToOpen(store_.NewsLinks.at(slot), state_.Encoding));
}

void Ticker::cmdBreakingNews_Click() {
    store_.NewsTitles.at(0).clear();
    store_.NewsDescriptions.at(0).clear();
    // Restarts the schedule's download count, then downloads with title 0 cleared so that its top
    // story counts as new.
    s_.schedule.resetDownloadTickCount();
    RozADIVID();
}

} // namespace ticker
