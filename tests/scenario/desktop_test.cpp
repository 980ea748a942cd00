#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::numberedStories;
using test::rssFeed;
using test::Story;
using test::TestTicker;
using test::writeFile;

constexpr std::int32_t kTwips = kTwipsPerPixel;
constexpr std::int16_t kTestKeyShift = shift_mask::Shift | shift_mask::Ctrl | shift_mask::Alt;

/// The bar's place, in pixels: left, top, width, height.
struct Place {
    std::int32_t left, top, width, height;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

/// A running ticker on a 1280 x 1024 screen with a 30 pixel taskbar at the bottom, its headline
/// on show, long hold times: no headline step comes while a test looks.
class Desktop : public ::testing::Test {
  protected:
    void start(bool moveable = true) {
        ticker = std::make_unique<TestTicker>();
        TestTicker& t = *ticker;
        writeFile(t.file("settings.ini"),
                  std::string("[Settings]\r\nTopStoryHold=60\r\nAltHeadlines=60\r\nMoveable=") +
                      (moveable ? "True" : "False") + "\r\n");
        t.app.area = PixelRect{0, 0, 1280, 994};
        t.http.serve(rssFeed(numberedStories(6)));
        t.start();
        t.run(100);
        ASSERT_EQ(t.headline(), "STORY 1");
        ASSERT_EQ(place(), (Place{0, 927, 1280, 67}));
    }
    /// The desktop changes: a new work area, and the screens present.
    void change(PixelRect area, std::vector<PixelRect> screens = {{0, 0, 1280, 1024}}) {
        TestTicker& t = *ticker;
        t.app.area = area;
        t.app.screenRects.clear();
        for (const PixelRect& screen : screens) {
            t.app.screenRects.push_back(ScreenRect{screen, 1.0});
        }
        t.bar.topMost.reset();
        t.main->desktopChanged();
    }
    /// The user drags the bar from its surface to (left, top), pixels; `meanwhile` runs during
    /// the drag.
    void drag(std::int32_t left, std::int32_t top, const std::function<void()>& meanwhile = {}) {
        TestTicker& t = *ticker;
        t.bar.drag = [=](test::FakeBarWindow& w) {
            w.move(left * kTwips, top * kTwips, w.w, w.h);
            if (meanwhile) {
                meanwhile();
            }
        };
        t.click(1200, 5); // the headline band's right end: the bar's own surface
    }
    Place place() const {
        const test::FakeBarWindow& bar = ticker->bar;
        return Place{bar.x / kTwips, bar.y / kTwips, bar.w / kTwips, bar.h / kTwips};
    }
    double band() const { return ticker->element(ElementId::HeadlineBand).width; }

    std::unique_ptr<TestTicker> ticker;
};

TEST_F(Desktop, ADockedBarDocksAgainAtOnceAcrossTheNewWorkAreaAboveEverything) {
    struct Case {
        const char* name;
        PixelRect area;
        std::vector<PixelRect> screens;
        Place docked;
    };
    const Case cases[] = {
        {"the taskbar grew", {0, 0, 1280, 960}, {{0, 0, 1280, 1024}}, {0, 893, 1280, 67}},
        {"the taskbar went to the left",
         {60, 0, 1280, 1024},
         {{0, 0, 1280, 1024}},
         {60, 957, 1220, 67}},
        {"the screen became smaller", {0, 0, 1024, 738}, {{0, 0, 1024, 768}}, {0, 671, 1024, 67}},
        {"the screen became larger, with a second one beside it",
         {0, 0, 1920, 1040},
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {0, 973, 1920, 67}},
    };
    for (const bool moveable : {true, false}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (moveable ? "" : ", not moveable");
            start(moveable);
            change(c.area, c.screens);
            EXPECT_EQ(place(), c.docked) << name;
            EXPECT_EQ(ticker->bar.topMost, std::optional<bool>(true)) << name;
            EXPECT_EQ(band(), c.docked.width - 65) << name;
            EXPECT_EQ(ticker->headline(), "STORY 1") << name << ": at once, not at the next step";
        }
    }
}

TEST_F(Desktop, ADraggedBarKeepsItsPlaceWhileAScreenShowsIt) {
    start();
    drag(200, 300);
    ASSERT_EQ(place(), (Place{200, 300, 1280, 67}));
    change({0, 0, 1280, 960});
    EXPECT_EQ(place(), (Place{200, 300, 1280, 67})) << "the taskbar grew";
    EXPECT_EQ(band(), 1215) << "the bar kept its width";

    // On a second screen, which is then taken away.
    change({0, 0, 1280, 994}, {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}});
    drag(1400, 500);
    change({0, 0, 1280, 994}, {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}});
    EXPECT_EQ(place(), (Place{1400, 500, 1280, 67})) << "still on the second screen";
    change({0, 0, 1280, 994});
    EXPECT_EQ(place(), (Place{0, 927, 1280, 67})) << "no screen shows it: docked again";
    change({0, 0, 1280, 960});
    EXPECT_EQ(place(), (Place{0, 893, 1280, 67})) << "docked, it follows again";

    // Let go within ten pixels of its docked place, it snaps back and counts as docked.
    drag(8, 886);
    ASSERT_EQ(place(), (Place{0, 893, 1280, 67}));
    change({0, 0, 1280, 994});
    EXPECT_EQ(place(), (Place{0, 927, 1280, 67}));

    // Snapped onto the bottom edge only, it is still the user's place.
    drag(300, 930);
    ASSERT_EQ(place(), (Place{300, 927, 1280, 67}));
    change({0, 0, 1280, 960});
    EXPECT_EQ(place(), (Place{300, 927, 1280, 67}));
}

TEST_F(Desktop, TheCollapseTheExpandButtonAndBreakingNewsUseTheNewWidth) {
    start();
    TestTicker& t = *ticker;
    t.click(5, 5); // collapse
    ASSERT_EQ(place(), (Place{0, 927, 65, 67}));
    change({60, 0, 1280, 960});
    EXPECT_EQ(place(), (Place{60, 893, 65, 67})) << "docked again, collapsed";
    t.click(5, 5); // expand
    EXPECT_EQ(place(), (Place{60, 893, 1220, 67}));

    t.click(5, 5); // collapse
    change({0, 0, 1024, 738}, {{0, 0, 1024, 768}});
    auto stories = numberedStories(6);
    stories.insert(stories.begin(), Story{"Quake", "http://news.test/quake", "Tremors"});
    t.http.serve(rssFeed(stories));
    t.main->keyUp(key_code::F1, kTestKeyShift); // breaking news at once
    ASSERT_TRUE(t.main->news().state().BreakingNews);
    EXPECT_EQ(place(), (Place{0, 671, 1024, 67})) << "breaking news widens it to the new width";
}

TEST_F(Desktop, DuringADragTheBarStaysUnderTheMouseAndTheSnapUsesTheNewWorkArea) {
    start();
    // The taskbar grows while the user drags the bar to just above the new docked place.
    drag(5, 885, [&] {
        change({0, 0, 1280, 960});
        EXPECT_EQ(place(), (Place{5, 885, 1280, 67})) << "left under the mouse";
    });
    EXPECT_EQ(place(), (Place{0, 893, 1280, 67}));
    change({0, 0, 1280, 994});
    EXPECT_EQ(place(), (Place{0, 927, 1280, 67})) << "it snapped onto its docked place";
}

TEST_F(Desktop, AMinimisedBarComesBackOnTheNewWorkArea) {
    start();
    TestTicker& t = *ticker;
    t.click(20, 5); // minimise
    ASSERT_EQ(t.bar.state, WindowState::Minimised);
    change({0, 0, 1280, 960});
    EXPECT_EQ(t.bar.state, WindowState::Minimised);
    EXPECT_EQ(place(), (Place{0, 893, 1280, 67})) << "where it will be restored";
}

TEST_F(Desktop, WhenTheWorkAreaCannotBeHadTheBarDocksOnTheScreensBottomEdge) {
    start();
    TestTicker& t = *ticker;
    t.app.screenWidth = 1024 * 15;
    t.app.screenHeight = 768 * 15;
    t.app.area.reset();
    t.main->desktopChanged();
    EXPECT_EQ(place(), (Place{0, 701, 1024, 67}));
}

} // namespace
} // namespace ticker
