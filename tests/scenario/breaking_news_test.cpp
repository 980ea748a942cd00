/*
 * Scenario tests of breaking news on a TestTicker run by a virtual clock. A new top story found by
 * a download, or the hidden Ctrl+Alt+Shift+F1 test download, puts the ticker into breaking news:
 * it plays one alert, restores and expands the bar, and alternates the banner with the story.
 * Breaking news ends at the first later download outside its window. The heartbeat downloads at
 * counts 31 and 300, so a story found at one ends at the next. Before each test the fixture writes
 * settings, serves six numbered stories and starts the ticker; newTopStory then changes what the
 * next download finds.
 */
#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::numberedStories;
using test::rssFeed;
using test::Story;
using test::TestTicker;
using test::writeFile;

// Times are in milliseconds of the virtual clock.
constexpr std::int64_t kSecond = 1000;
constexpr Colour kBar = rgb(15, 32, 63);
// These are the hidden key's modifiers. F1 with Ctrl and Alt but no Shift does nothing.
constexpr std::int16_t kTestKeyShift = shift_mask::Shift | shift_mask::Ctrl | shift_mask::Alt;

/// A running ticker whose feed gets a new top story "Quake" before the download at 31 s.
class Breaking : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(t.file("settings.ini"),
                  "[Settings]\r\nTopStoryHold=10\r\nAltHeadlines=5\r\n" + extra);
        t.http.serve(rssFeed(numberedStories(6)));
        t.start();
        // The first download follows at count 31, 31 s after the start.
        t.run(100);
    }
    void newTopStory(const std::string& title = "Quake hits the coast") {
        auto stories = numberedStories(6);
        // Inserted first, the quake becomes the feed's top story, which the next download sees as
        // new.
        stories.insert(stories.begin(), Story{title, "http://news.test/quake", "Tremors felt"});
        t.http.serve(rssFeed(stories));
    }
    const TickerState& state() const { return t.main->news().state(); }
    const Element& el(ElementId id) const { return t.element(id); }

    std::string extra;
    TestTicker t;
};

TEST_F(Breaking, ANewTopStoryStartsWithTheBannerThenAlternates) {
    // The bar is minimised and collapsed beforehand, so the checks below show breaking news
    // restoring and expanding it.
    t.bar.state = WindowState::Minimised;
    t.click(5, 5); // collapse
    ASSERT_TRUE(t.main->controls().Collapsed());
    newTopStory();
    // Taking off the 100 ms that SetUp already ran, this stops right after the download at 31 s.
    t.run(31 * kSecond - 100);

    EXPECT_TRUE(state().BreakingNews);
    EXPECT_EQ(t.sound.played.size(), 1u);
    EXPECT_EQ(t.bar.state, WindowState::Normal);
    EXPECT_FALSE(t.main->controls().Collapsed());
    EXPECT_EQ(t.bar.w, 1280 * 15);
    EXPECT_TRUE(el(ElementId::CollapseButton).visible);
    EXPECT_FALSE(el(ElementId::ExpandButton).visible);
    EXPECT_EQ(t.bar.title, "Vornic News: Top Story: Quake hits the coast");

    EXPECT_EQ(t.headline(), "BREAKING NEWS");
    EXPECT_TRUE(el(ElementId::Headline).alert) << "the banner is announced";
    EXPECT_EQ(t.description(), "Quake hits the coast");
    EXPECT_EQ(el(ElementId::Headline).fore, kBar);
    EXPECT_EQ(el(ElementId::Headline).back, kWhite);
    EXPECT_EQ(el(ElementId::HeadlineBand).fill, kWhite);

    // The timer restarted: the story phase follows one full interval later.
    const std::int64_t started = t.clock.now() - (t.clock.now() % 1000);
    t.clock.advanceUntil([&] { return t.headline() != "BREAKING NEWS"; }, 60 * kSecond);
    EXPECT_EQ(t.clock.now() - started, 5 * kSecond);
    EXPECT_EQ(t.headline(), "QUAKE HITS THE COAST");
    EXPECT_FALSE(el(ElementId::Headline).alert) << "the story's title is no alert";
    EXPECT_EQ(t.description(), "Tremors felt");
    EXPECT_EQ(el(ElementId::HeadlineBand).fill, kWhite);

    t.clock.advanceUntil([&] { return t.headline() == "BREAKING NEWS"; }, 60 * kSecond);
    EXPECT_TRUE(el(ElementId::Headline).alert);
    EXPECT_EQ(t.description(), "Quake hits the coast");
    // Still one sound: going back to the banner does not alert again.
    EXPECT_EQ(t.sound.played.size(), 1u);
}

// Upper-cased, this story's title reads like the banner. The alert flag must follow the breaking
// state, not the text.
TEST(BreakingBanner, AStoryTitledLikeTheBannerIsNoAlert) {
    TestTicker t;
    auto stories = numberedStories(3);
    stories[0].title = "Breaking news";
    t.http.serve(rssFeed(stories));
    t.start();
    t.run(100);
    ASSERT_EQ(t.headline(), "BREAKING NEWS");
    EXPECT_FALSE(t.main->news().state().BreakingNews);
    EXPECT_FALSE(t.element(ElementId::Headline).alert);
}

TEST_F(Breaking, TheHeadlineCoverTurnsWhiteAfterTheFirstBreakingStep) {
    newTopStory();
    t.run(31 * kSecond);
    EXPECT_EQ(el(ElementId::HeadlineCover).fill, kBar)
        << "the first step is covered in the bar colour";
    t.run(2 * kSecond);
    EXPECT_EQ(el(ElementId::HeadlineCover).fill, kWhite);
}

TEST_F(Breaking, EndsAtTheFirstLaterDownloadOutsideTheWindow) {
    newTopStory();
    t.run(31 * kSecond);
    ASSERT_TRUE(state().BreakingNews);
    // The next download is at count 300, 269 s after the one at 31. So breaking news holds for 268
    // s and ends in the second after.
    t.run(268 * kSecond);
    EXPECT_TRUE(state().BreakingNews) << "no download in between";
    t.run(1 * kSecond);
    EXPECT_FALSE(state().BreakingNews);
    EXPECT_EQ(t.headline(), "STORY 1") << "the rotation goes on with item 1";
    EXPECT_FALSE(el(ElementId::Headline).alert);
    EXPECT_EQ(state().CurrentHeadline, 2);
    EXPECT_EQ(el(ElementId::HeadlineBand).fill, kBar);
    EXPECT_EQ(el(ElementId::Headline).fore, kWhite);
}

TEST_F(Breaking, AStoryFoundAtCount300EndsAtCount331) {
    // At 299.1 s the story is served, and the download at 300 s finds it. The count-31 download 31
    // s later ends it.
    t.run(299 * kSecond);
    newTopStory();
    t.run(1 * kSecond);
    ASSERT_TRUE(state().BreakingNews);
    t.run(31 * kSecond);
    EXPECT_FALSE(state().BreakingNews);
}

/// The headlines the bar shows over `seconds` of virtual time, one entry per change.
std::vector<std::string> headlinesOver(TestTicker& t, std::int64_t seconds) {
    // Headlines are sampled once a second and recorded only on change, so one shown for less than
    // a second between samples is missed.
    std::vector<std::string> shown{t.headline()};
    for (std::int64_t s = 0; s < seconds; ++s) {
        t.run(kSecond);
        if (t.headline() != shown.back()) {
            shown.push_back(t.headline());
        }
    }
    return shown;
}

TEST_F(Breaking, EndsWhenTheTimeServerFallsSilentAfterTheStoryAppears) {
    newTopStory();
    t.run(31 * kSecond);
    ASSERT_TRUE(state().BreakingNews);
    t.timeServerSilent = true;
    // Found at count 31: the next download, 269 s later, is outside the window.
    t.run(268 * kSecond);
    EXPECT_TRUE(state().BreakingNews);
    t.run(1 * kSecond);
    EXPECT_FALSE(state().BreakingNews);
    // After the end, the quake is an ordinary item 0 and takes its turn between items 4 and 1.
    EXPECT_EQ(headlinesOver(t, 36),
              (std::vector<std::string>{"STORY 1", "STORY 2", "STORY 3", "STORY 4",
                                        "QUAKE HITS THE COAST", "STORY 1", "STORY 2"}))
        << "the rotation of items 0 to 4 resumes";
}

TEST(BreakingWithoutTimeServer, StartsAndEndsByTheSchedule) {
    TestTicker t;
    t.timeServerSilent = true;
    t.http.serve(rssFeed(numberedStories(6)));
    t.start();
    t.run(31 * kSecond); // the first download, at count 31
    ASSERT_EQ(t.headline(), "STORY 1");

    // Found by the regular download at 300 s: it ends at the one 31 s later.
    t.run(268 * kSecond);
    // Now at 299 s, the feed changes, and the download at 300 s finds the story.
    auto stories = numberedStories(6);
    stories.insert(stories.begin(), Story{"Quake hits the coast", "http://news.test/quake", "x"});
    t.http.serve(rssFeed(stories));
    t.run(1 * kSecond);
    ASSERT_TRUE(t.main->news().state().BreakingNews);
    t.run(30 * kSecond);
    EXPECT_TRUE(t.main->news().state().BreakingNews);
    t.run(1 * kSecond);
    EXPECT_FALSE(t.main->news().state().BreakingNews);

    // The hidden key: breaking news at once, over at the download 31 s later.
    t.run(100 * kSecond);
    // The key is pressed at 431 s, away from either scheduled download.
    t.main->keyUp(key_code::F1, kTestKeyShift);
    ASSERT_TRUE(t.main->news().state().BreakingNews);
    t.run(31 * kSecond);
    EXPECT_FALSE(t.main->news().state().BreakingNews);
}

TEST_F(Breaking, TheSameTopStoryNeverStartsIt) {
    // Every download in these 700 s finds the same top story, so none starts breaking news and
    // TopStoryFirstSeen stays 0.
    t.run(700 * kSecond);
    EXPECT_FALSE(state().BreakingNews);
    EXPECT_EQ(state().TopStoryFirstSeen, 0);
    EXPECT_TRUE(t.sound.played.empty());
}

TEST_F(Breaking, AStoryAfterNoNewsIsBreaking) {
    // This test uses a ticker of its own, since the fixture's has already shown stories. After NO
    // NEWS, the first top story counts as new.
    TestTicker empty;
    empty.http.serve(rssFeed({}));
    empty.start();
    empty.run(100);
    ASSERT_EQ(empty.headline(), "NO NEWS");
    empty.http.serve(rssFeed(numberedStories(2)));
    empty.run(31 * kSecond);
    EXPECT_TRUE(empty.main->news().state().BreakingNews);
}

TEST_F(Breaking, TheHiddenKeyForcesATestDownload) {
    t.run(10 * kSecond);
    // Without Shift, the key is ignored.
    t.main->keyUp(key_code::F1, shift_mask::Ctrl | shift_mask::Alt); // nothing
    EXPECT_FALSE(state().BreakingNews);
    const auto fetches = t.http.urls.size();
    t.main->keyUp(key_code::F1, kTestKeyShift);
    EXPECT_EQ(t.http.urls.size(), fetches + 1);
    EXPECT_TRUE(state().BreakingNews);
    EXPECT_EQ(t.headline(), "BREAKING NEWS");
    EXPECT_EQ(t.sound.played.size(), 1u);
    // The test download restarts the heartbeat's count.
    EXPECT_EQ(t.main->schedule().DownloadTickCount(), 0);

    // A second test download inside the window: no second alert and no restart.
    t.run(2 * kSecond);
    // The keys come at 10.1 s and 12.1 s. The banner step started by the first key is due at 15.1
    // s, and the second key must not move it.
    const auto nextStep = t.clock.now() + 3 * kSecond;
    t.main->keyUp(key_code::F1, kTestKeyShift);
    EXPECT_TRUE(state().BreakingNews);
    EXPECT_EQ(t.sound.played.size(), 1u);
    t.clock.advanceUntil([&] { return t.headline() != "BREAKING NEWS"; }, 60 * kSecond);
    EXPECT_EQ(t.clock.now(), nextStep);

    // The count restarted at the second key (12.1 s): the next download is its 31st tick.
    std::vector<std::int64_t> fetchTimes;
    t.http.duringFetch = [&] { fetchTimes.push_back(t.clock.now()); };
    t.run(40 * kSecond);
    // The heartbeat ticks on whole seconds here. From 12.1 s the first tick is at 13 s and the
    // 31st at 43 s, which is the only download in these 40 s and also ends breaking news.
    EXPECT_EQ(fetchTimes, std::vector<std::int64_t>{43 * kSecond});
    EXPECT_FALSE(state().BreakingNews);
}

TEST_F(Breaking, TheHiddenKeyBeforeTheFirstDownloadActsAsTheFirstDownload) {
    TestTicker quiet;
    quiet.timeServerSilent = true;
    quiet.http.serve(rssFeed(numberedStories(3)));
    quiet.start();
    // With the time server silent, the key is pressed 3 s in, before the download at count 31. Its
    // download is taken as the first one, so its story is not breaking.
    quiet.run(3 * kSecond);
    quiet.main->keyUp(key_code::F1, kTestKeyShift);
    EXPECT_FALSE(quiet.main->news().state().FirstDownloadPending);
    EXPECT_FALSE(quiet.main->news().state().BreakingNews);
    EXPECT_EQ(quiet.headline(), "STORY 1");
}

class BreakingQuiet : public Breaking {
  protected:
    // This is set in the constructor, which runs before SetUp writes the settings.
    BreakingQuiet() { extra = "BreakingNewsSFX=False\r\n"; }
};

TEST_F(BreakingQuiet, NoAlertWithTheSoundOff) {
    newTopStory();
    t.run(31 * kSecond);
    EXPECT_TRUE(state().BreakingNews);
    EXPECT_TRUE(t.sound.played.empty());
}

TEST_F(Breaking, AClickOpensTheStoryOnShow) {
    // Outside breaking news: the item the last step showed.
    t.click(80, 20); // item 0
    t.run(10 * kSecond);
    t.click(80, 20); // item 1
    t.run(10 * kSecond);
    t.click(80, 20); // item 3, the index at 4
    t.run(5 * kSecond);
    ASSERT_EQ(state().CurrentHeadline, 0);
    t.click(80, 20);                      // item 4, the index wrapped to 0
    t.click(80, 55);                      // the description opens the same story
    t.click(80, 20, mouse_button::Right); // the right button opens nothing
    t.click(400, 55);                     // nor does the bar's surface beside the text
    // Each click opens the story on show. Item n's link ends in n + 1.
    EXPECT_EQ(t.shell.opened, (std::vector<std::string>{"http://news.test/1", "http://news.test/2",
                                                        "http://news.test/4", "http://news.test/5",
                                                        "http://news.test/5"}));
    // In breaking news: the top story, whatever is on show.
    newTopStory();
    // Starting from 25.1 s, these 6 s pass the download at 31 s that finds the quake.
    t.run(6 * kSecond);
    ASSERT_TRUE(state().BreakingNews);
    t.click(80, 20);
    t.run(5 * kSecond);
    t.click(80, 20);
    EXPECT_EQ(t.shell.opened.size(), 7u);
    EXPECT_EQ(t.shell.opened[5], "http://news.test/quake");
    EXPECT_EQ(t.shell.opened[6], "http://news.test/quake");
}

TEST(Links, OnlyWebAddressesAreOpenedAsTheFeedMeantThem) {
    TestTicker t;
    t.http.serve(rssFeed({{"Local", "file:///etc/passwd", "x"},
                          {"Web", "https://ok.test/a?b=1&#038;c=2&amp;d=3", "y"},
                          {"Padded", "  http://ok.test/story?id=7&#38;page=2 ", "z"}}));
    t.start();
    t.run(100);
    t.click(80, 20); // item 0
    t.run(12 * kSecond);
    t.click(80, 20); // item 1
    t.run(6 * kSecond);
    t.click(80, 20); // item 2
    // Only the two web links open: the file link is dropped. Opening decodes the character
    // references and trims the spaces, while the store keeps each link as extracted.
    EXPECT_EQ(t.shell.opened, (std::vector<std::string>{"https://ok.test/a?b=1&c=2&d=3",
                                                        "http://ok.test/story?id=7&page=2"}));
    EXPECT_EQ(t.main->news().store().NewsLinks[1], "https://ok.test/a?b=1&&c=2&amp;d=3")
        << "the stored link stays as extracted";
}

} // namespace
} // namespace ticker
