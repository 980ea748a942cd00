/*
 * Runs a ticker on a virtual clock through scenarios of feed downloads, headline rotation, caption
 * decoding, font fitting and redocking. The News fixture writes settings.ini with the two hold
 * times, serves an RSS feed from the fake HTTP server and starts the ticker. Each test then
 * advances the clock with run or the helpers and checks the headline, the store, the timer, the
 * saved copy and the bar window. recordFetches and the feed are set up before start, so the first
 * fetch, at 20 ms, is seen with that feed. Fitting reuses the fixture for the font-size tests.
 */
#include "tests/support/test_ticker.h"

#include "news/text_replace.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::numberedStories;
using test::readFile;
using test::rssFeed;
using test::Story;
using test::TestTicker;
using test::writeFile;

// The virtual clock counts milliseconds, so 31 * kSecond is 31000 and a first fetch at 20 shows up
// as 20.
constexpr std::int64_t kSecond = 1000;

/// A ticker with hold times `top` and `alt`, serving `stories`.
class News : public ::testing::Test {
  protected:
    // `more` is appended as it stands after the two keys, so it has to carry its own CR LF, as
    // "Moveable=False\r\n" does below.
    void startWith(const std::vector<Story>& stories, int top = 12, int alt = 6,
                   const char* more = "") {
        // Written before start so the ticker reads these hold times at start-up; each line ends CR
        // LF like the file the dialog saves.
        writeFile(t.file("settings.ini"), "[Settings]\r\nTopStoryHold=" + std::to_string(top) +
                                              "\r\nAltHeadlines=" + std::to_string(alt) + "\r\n" +
                                              more);
        // Served before start: the first fetch, 20 ms in, already gets this feed.
        t.http.serve(rssFeed(stories));
        t.start();
    }
    /// The virtual times of the fetches so far.
    std::vector<std::int64_t> fetchTimes;
    void recordFetches() {
        // Keeps the clock time of each fetch; with the default answer the first is at 20 ms.
        t.http.duringFetch = [this] { fetchTimes.push_back(t.clock.now()); };
    }
    /// Runs until the headline changes; its time of change, or -1.
    std::int64_t nextHeadlineChange(std::int64_t limit = 60 * kSecond) {
        // Compares the displayed text, not the index; advanceUntil reports whether the predicate
        // came true within `limit`, and only then is the clock's time the change time.
        const std::string before = t.headline();
        return t.clock.advanceUntil([&] { return t.headline() != before; }, limit) ? t.clock.now()
                                                                                   : -1;
    }
    /// The headlines shown at each headline step during `ms`, with their times.
    std::vector<std::pair<std::int64_t, std::string>> stepsDuring(std::int64_t ms) {
        // Unlike nextHeadlineChange, this watches CurrentHeadline, so a step onto an empty slot,
        // whose headline is blank, still counts.
        std::vector<std::pair<std::int64_t, std::string>> steps;
        const std::int64_t end = t.clock.now() + ms;
        while (t.clock.now() < end) {
            const auto before = t.main->news().state().CurrentHeadline;
            // Each wait is capped at the time still left, so the last one stops at `end` and the
            // loop ends.
            const bool changed = t.clock.advanceUntil(
                [&] { return t.main->news().state().CurrentHeadline != before; },
                end - t.clock.now());
            if (changed) {
                steps.emplace_back(t.clock.now(), t.headline());
            }
        }
        return steps;
    }

    TestTicker t;
};

// One 100 ms run covers the time server's first answer and the download; the window title keeps
// the feed's case while the headline is upper-cased, and a first download plays no sound and sets
// no breaking news.
TEST_F(News, TheFirstAnswerOfTheTimeServerBringsTheFirstDownload) {
    startWith(numberedStories(9));
    t.run(100);
    EXPECT_EQ(t.http.urls, std::vector<std::string>{test::kTestFeedUrl});
    EXPECT_EQ(t.bar.title, "Vornic News: Top Story: Story 1");
    EXPECT_EQ(t.headline(), "STORY 1");
    EXPECT_EQ(t.description(), "About Story 1");
    EXPECT_TRUE(t.main->TimerNews().enabled());
    EXPECT_FALSE(t.main->news().state().FirstDownloadPending);
    EXPECT_FALSE(t.main->news().state().BreakingNews);
    EXPECT_EQ(t.main->news().state().TopStoryFirstSeen, 0);
    EXPECT_TRUE(t.sound.played.empty());

    const std::string copy = readFile(t.file(kNewsFileName));
    EXPECT_NE(copy.find("<title>Story 1</title>\r\n<link>"), std::string::npos);
    // The first line break must be preceded by CR, so the copy does not start with bare LF lines.
    EXPECT_EQ(copy.find('\n'), copy.find("\r\n") + 1) << "every line ends with CR LF";
}

// With no answer the 20 ms fetch never happens; the only fetch in 40 s is the fixed one at 31 s,
// and no server time is recorded.
TEST_F(News, WithoutAnAnswerTheFirstDownloadComesAtCount31) {
    t.timeServerSilent = true;
    recordFetches();
    startWith(numberedStories(3));
    t.run(40 * kSecond);
    EXPECT_EQ(fetchTimes, std::vector<std::int64_t>{31 * kSecond});
    EXPECT_EQ(t.headline(), "STORY 1");
    EXPECT_EQ(t.main->schedule().LatestServerTime(), 0);
}

// The queued failure is used up by the fetch at 20 ms: no title, no headline, no news file, no
// message. The retry comes with the next answer, 5 s later, at 5020.
TEST_F(News, AFailedFirstFetchIsRetriedAtTheNextAnswer) {
    recordFetches();
    t.http.queued.push_back(FetchResult{false, "", "connection refused"});
    startWith(numberedStories(3));
    t.run(100);
    EXPECT_TRUE(t.main->news().state().FirstDownloadPending);
    EXPECT_EQ(t.bar.title, "Vornic Desktop Ticker");
    EXPECT_EQ(t.headline(), "");
    EXPECT_FALSE(std::filesystem::exists(t.file(kNewsFileName)));
    t.run(5 * kSecond);
    EXPECT_EQ(fetchTimes, (std::vector<std::int64_t>{20, 5 * kSecond + 20}));
    EXPECT_EQ(t.headline(), "STORY 1");
    EXPECT_TRUE(t.messages.shown.empty());
}

// 640 s at one query per 5 s gives 128 queries, at 5, 10, ... 640 s. Even with every reply empty,
// each 300 s cycle downloads at 31 s and 300 s past its start.
TEST_F(News, DownloadsComeAtCounts31And300AndQueriesEveryFifthCount) {
    recordFetches();
    startWith(numberedStories(3));
    std::vector<std::int64_t> queries;
    t.socket.reply = [&]() -> std::optional<std::string> {
        queries.push_back(t.clock.now());
        return std::nullopt;
    };
    t.run(640 * kSecond);
    EXPECT_EQ(fetchTimes, (std::vector<std::int64_t>{20, 31 * kSecond, 300 * kSecond, 331 * kSecond,
                                                     600 * kSecond, 631 * kSecond}));
    ASSERT_EQ(queries.size(), 128u);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(queries[i], static_cast<std::int64_t>(i + 1) * 5 * kSecond);
    }
}

// Top story held 10 s, the others 4 s: STORY 1 from 20 ms to 10020, then 14020, 18020, 22020, and
// back to STORY 1 at 26020, a 26 s cycle. Items 6 to 9 are never shown.
TEST_F(News, RotatesTheFirstFiveItemsWithTheirHoldTimes) {
    startWith(numberedStories(9), 10, 4);
    t.run(100);
    ASSERT_EQ(t.headline(), "STORY 1");
    const auto steps = stepsDuring(60 * kSecond);
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {10020, "STORY 2"}, {14020, "STORY 3"}, {18020, "STORY 4"}, {22020, "STORY 5"},
        {26020, "STORY 1"}, {36020, "STORY 2"}, {40020, "STORY 3"}, {44020, "STORY 4"},
        {48020, "STORY 5"}, {52020, "STORY 1"},
    };
    EXPECT_EQ(steps, expected);
}

// The 45 s hold is set on the timer at start-up while it is still off; the first change comes 45 s
// after the 20 ms download, at 45020, and the timer then takes the 40 s alternate time.
TEST_F(News, HoldTimesAbove32SecondsWork) {
    startWith(numberedStories(3), 45, 40);
    // Start-up sets the top story's hold time on the timer that waits for the first download.
    EXPECT_EQ(t.main->TimerNews().interval(), 45000);
    EXPECT_FALSE(t.main->TimerNews().enabled());
    t.run(100);
    EXPECT_EQ(t.main->TimerNews().interval(), 45000);
    EXPECT_EQ(nextHeadlineChange(), 45020);
    EXPECT_EQ(t.main->TimerNews().interval(), 40000);
}

// Five slots with three items leave slots 4 and 5 blank. 20 s of top story plus four 3 s steps
// brings STORY 1 back at 32020, inside the 32 s window that starts at 100 ms.
TEST_F(News, ThreeItemsShowTwoEmptySlotsBeforeTheTopStoryComesBack) {
    startWith(numberedStories(3), 20, 3);
    t.run(100);
    std::vector<std::string> shown{t.headline()};
    for (const auto& step : stepsDuring(20 * kSecond + 4 * 3 * kSecond)) {
        shown.push_back(step.second);
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"STORY 1", "STORY 2", "STORY 3", "", "", "STORY 1"}));
}

TEST_F(News, AShorterFeedLeavesTheOlderItemsInTheirSlots) {
    startWith(numberedStories(9));
    t.run(100);
    // Served after the first download, so the 31 s download is the one that brings the three "New"
    // items.
    t.http.serve(rssFeed(numberedStories(3, "New")));
    t.run(31 * kSecond);
    const HeadlineStore& s = t.main->news().store();
    EXPECT_EQ(s.NewsTitles[0], "New 1");
    EXPECT_EQ(s.NewsTitles[2], "New 3");
    EXPECT_EQ(s.NewsTitles[3], "Story 4");
    EXPECT_EQ(s.NewsTitles[8], "Story 9");
    // The list end still counts all nine slots because slots 3 to 8 were not cleared.
    EXPECT_EQ(s.endOfList(), 9u);
}

TEST_F(News, TheIndexReturnsToTheTopStoryWhenTheListIsShorter) {
    // Two items; steps at 0, 10 and 21 s leave the index at 3 when the download at 31 s comes.
    startWith(numberedStories(2), 10, 11);
    t.run(30 * kSecond);
    ASSERT_EQ(t.main->news().state().CurrentHeadline, 3);
    t.run(1 * kSecond);
    EXPECT_EQ(t.main->news().state().CurrentHeadline, 0);

    // With five items and more, index 4 stays: steps at 0, 10, 17 and 24 s leave it at 4.
    TestTicker other;
    writeFile(other.file("settings.ini"), "[Settings]\r\nTopStoryHold=10\r\nAltHeadlines=7\r\n");
    other.http.serve(rssFeed(numberedStories(5)));
    other.start();
    other.run(31 * kSecond);
    // Two fetches, at 20 ms and 31 s, so the index is checked after the download that could have
    // reset it.
    EXPECT_EQ(other.http.urls.size(), 2u);
    EXPECT_EQ(other.main->news().state().CurrentHeadline, 4);
    other.run(100);
    EXPECT_EQ(other.headline(), "STORY 5");
}

// An empty feed gives fixed texts; the window title uses "No News" in mixed case while the
// headline is upper-case.
TEST_F(News, AnEmptyFeedShowsNoNews) {
    startWith({});
    t.run(100);
    EXPECT_EQ(t.headline(), "NO NEWS");
    EXPECT_EQ(t.description(), "Sorry, but there is no news available at this time.");
    EXPECT_EQ(t.bar.title, "Vornic News: Top Story: No News");
}

// The unclosed trailing item in the first feed does not keep the two good items from being shown.
TEST_F(News, AMalformedItemDoesNotStopTheDownloads) {
    t.http.serve(rssFeed(numberedStories(2)) + "<item>\n<title>x\n");
    t.start();
    t.run(100);
    EXPECT_EQ(t.headline(), "STORY 1");
    std::string feed = rssFeed(numberedStories(1, "First"));
    feed.insert(feed.find("<item>"), "<item>\n<title>Broken\n<link>http://b</link>\n<x>\n");
    t.http.serve(feed);
    t.run(31 * kSecond);
    // Slot 0 still holds the first feed's title and link, so neither the broken item's title nor
    // its link reached the store.
    EXPECT_EQ(t.main->news().store().NewsTitles[0], "Story 1") << "nothing of the broken item";
    EXPECT_EQ(t.main->news().store().NewsLinks[0], "http://news.test/1");
}

TEST_F(News, AFailedLaterDownloadKeepsEverythingAsItWas) {
    startWith(numberedStories(5));
    t.run(100);
    const std::string copy = readFile(t.file(kNewsFileName));
    for (const FetchResult& failure :
         {FetchResult{false, "", "HTTP status 404"}, FetchResult{false, "", "timed out"}}) {
        t.http.queued.push_back(failure);
        // Each failure is queued just before a 31 s download; with 269 s more the run reaches the
        // next 300 s cycle.
        t.run(31 * kSecond);
        EXPECT_EQ(readFile(t.file(kNewsFileName)), copy);
        EXPECT_EQ(t.bar.title, "Vornic News: Top Story: Story 1");
        EXPECT_EQ(t.main->news().store().NewsTitles[0], "Story 1");
        EXPECT_FALSE(t.main->news().state().BreakingNews);
        t.run(269 * kSecond); // the next cycle
    }
    // Neither a 404 nor a time-out is reported to the user.
    EXPECT_TRUE(t.messages.shown.empty());
}

TEST_F(News, CaptionsShowEntitiesAsTheirCharacters) {
    startWith(
        {{"Q&amp;A: &quot;Rates&quot; &AMP; you", "http://a", "Fish &amp; chips &QUOT;now&quot;"}});
    t.run(100);
    // Entity names match in any case (&AMP;, &QUOT;); a decoded '&' appears doubled in both
    // captions, and only the headline is upper-cased.
    EXPECT_EQ(t.headline(), "Q&&A: \"RATES\" && YOU");
    EXPECT_EQ(t.description(), "Fish && chips \"now\"");
}

// The headlines' capitals beyond ASCII follow Unicode's full case mapping, whatever the locale.
TEST_F(News, ReferencesAndTheFeedsEncodingShowAsCharacters) {
    // The test feed declares ISO-8859-1: its accented letters are single bytes.
    const std::string title = "It&#8217;s caf\xE9 cr\xE8me &#x2014; &lt;b&gt; for AT&T";
    const std::string description = "Z\xFCrich &eacute;t&#233; &bogus; &#38;#8217; &#1;";
    startWith({{title, "http://a", description}});
    t.run(100);
    // The single bytes E9 and E8 show as é and è, &#8217; as a right quote, &#x2014; as a dash and
    // &lt;b&gt; as <B>; the window title keeps a single '&' and the feed's case.
    EXPECT_EQ(t.headline(), "IT’S CAFÉ CRÈME — <B> FOR AT&&T");
    EXPECT_EQ(t.description(), "Zürich été &&bogus; &&#8217; &&#1;")
        << "unknown references stay, and one that the store's \"&&\" forms is not decoded";
    EXPECT_EQ(t.bar.title, "Vornic News: Top Story: It’s café crème — <b> for AT&T");

    // What is kept is the feed's own bytes.
    EXPECT_EQ(t.main->news().store().NewsTitles[0], title);
    EXPECT_NE(readFile(t.file("news.txt")).find("<title>" + title + "</title>\r\n"),
              std::string::npos);
}

TEST_F(News, AUtf8FeedShowsStrayBytesAsLatin1) {
    // Only the encoding declaration changes: the title's valid UTF-8 é and its stray single E9
    // bytes both come out as É.
    t.http.serve(replaceAll(rssFeed({{"Café \xE9t\xE9", "http://a", "d"}}),
                            "encoding=\"ISO-8859-1\"", "encoding=\"utf-8\""));
    t.start();
    t.run(100);
    EXPECT_EQ(t.headline(), "CAFÉ ÉTÉ");
}

// Adds nothing to News; it groups the font tests under their own name.
class Fitting : public News {};

TEST_F(Fitting, LongTextsShrinkUntilTheyFitAndStopAtSixPoints) {
    // The fake measurer: 0.6 x points per character, 0.45 in the narrow face.
    t.app.area = PixelRect{0, 0, 665, 600}; // a 600 px headline band
    startWith({{std::string(60, 'T'), "http://a", std::string(200, 'd')},
               {std::string(500, 'T'), "http://b", std::string(2000, 'd')},
               {"Short", "http://c", "Short"}},
              10, 10);
    // The fonts are checked once the first item is shown.
    t.run(100);
    const Element& h = t.element(ElementId::Headline);
    const Element& d = t.element(ElementId::Description);
    EXPECT_EQ(h.font.points, 16); // 60 x 0.6 x 17 = 612 > 600; at 16: 576
    EXPECT_EQ(h.font.name, "D4 Urodovov");
    EXPECT_EQ(d.font.name, "Arial Narrow");
    EXPECT_EQ(d.font.points, 6); // 200 x 0.45 x 7 = 630 > 600; at 6: 540
    EXPECT_FALSE(d.font.bold);

    // After one 10 s step the 500-character items show: 500 x 0.6 x 6 = 1800, still above 600, so
    // both stay at the 6-point floor.
    t.run(10 * kSecond);
    EXPECT_EQ(t.element(ElementId::Headline).font.points, 6) << "the floor";
    EXPECT_EQ(t.element(ElementId::Description).font.points, 6);

    // "Short" fits at once: the headline is back at 18 and the description goes back to 10 point
    // in regular Arial.
    t.run(10 * kSecond);
    EXPECT_EQ(t.element(ElementId::Headline).font.points, 18);
    EXPECT_EQ(t.element(ElementId::Description).font.name, "Arial");
    EXPECT_EQ(t.element(ElementId::Description).font.points, 10);
}

TEST_F(Fitting, DescriptionsAreBoldAbove800Pixels) {
    // A fresh ticker for each width, because the area has to be set before start; 800 is the last
    // width without bold.
    for (const auto& [width, bold] : {std::pair{800, false}, std::pair{801, true}}) {
        TestTicker bar;
        bar.app.area = PixelRect{0, 0, width, 600};
        bar.http.serve(rssFeed(numberedStories(1)));
        bar.start();
        bar.run(100);
        EXPECT_EQ(bar.element(ElementId::Description).font.bold, bold) << width;
    }
}

TEST_F(Fitting, LabelsAndCoversArePlacedOnTheirBands) {
    startWith(numberedStories(2));
    t.run(100);
    using enum ElementId;
    EXPECT_EQ(t.element(Headline).left, 69);
    EXPECT_EQ(t.element(Headline).top, 23 - 18); // band 46 high, label 36 high
    EXPECT_EQ(t.element(Description).left, 70);
    EXPECT_EQ(t.element(Description).top, 46 + 10 - 10 - 1); // label 20 high
    EXPECT_EQ(t.element(Headline).toolTip, "Click for Full Story");
    EXPECT_EQ(t.element(Description).pointer, ElementPointer::Hand);
    t.run(2 * kSecond); // the wipe has run
    // The wipe leaves each cover 1 pixel thick; the description cover's height is 67 - 46 + 5 =
    // 26.
    EXPECT_EQ(t.element(HeadlineCover).height, 1);
    EXPECT_EQ(t.element(DescriptionCover).width, 1);
    EXPECT_EQ(t.element(DescriptionCover).height, 67 - 46 + 5);
}

TEST_F(News, TheBarFollowsTheWorkAreaOnlyWhenItMayNotMove) {
    startWith(numberedStories(3), 12, 6, "Moveable=False\r\n");
    t.run(100);
    // The area's bottom is now 1000, so at the next step the bar should sit at 1000 - 67 = 933 px,
    // that is 13995 twips at 15 to the pixel.
    t.app.area = PixelRect{0, 40, 1280, 1000};
    t.run(12 * kSecond);
    EXPECT_EQ(t.bar.y, (1000 - 67) * 15);

    TestTicker moveable;
    moveable.http.serve(rssFeed(numberedStories(3)));
    moveable.start(); // Moveable=True by default
    moveable.run(100);
    // A bar that may move, placed by hand at 3000 twips, stays there through the 12 s step.
    moveable.bar.move(3000, 3000, moveable.bar.w, moveable.bar.h);
    moveable.run(12 * kSecond);
    EXPECT_EQ(moveable.bar.x, 3000);
    EXPECT_EQ(moveable.headline(), "STORY 2") << "the step still ran";
}

TEST_F(News, AMinimisedBarIsNotRedocked) {
    startWith(numberedStories(3), 12, 6, "Moveable=False\r\n");
    t.run(100);
    t.bar.state = WindowState::Minimised;
    t.app.area = PixelRect{0, 0, 1280, 900};
    t.run(12 * kSecond);
    // The bar stays at its start place, 957 px, not at 900 - 67, because a minimised window is
    // left alone.
    EXPECT_EQ(t.bar.y, (1024 - 67) * 15);
}

} // namespace
} // namespace ticker
