// The breaking-news time and the schedule when the machine sleeps for hours and the time
// server's clock stands still or jumps. The program reads one clock besides the server's
// answers: the platform's steady clock, which goes on while the machine sleeps and which
// nobody sets (the virtual clock's time here); it never reads the wall clock, so a user
// setting the computer's clock or a change of summer time on the computer reaches it only
// through a time server that keeps local time, which these cases include.
#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::numberedStories;
using test::rssFeed;
using test::Story;
using test::TestTicker;
using test::VirtualClock;

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr double kDay = 1.0;
constexpr double kHourInDays = 1.0 / 24;
constexpr double kSecondInDays = 1.0 / 86400;

/// A running ticker whose Daytime server tells the true time (the virtual time from the
/// epoch, sleep included) `offset` days off, or one moment for ever once `stoodStillAt` is
/// set, or nothing while `silent`.
struct Clocks {
    Clocks() {
        t.socket.reply = [this]() -> std::optional<std::string> {
            if (silent) {
                return std::nullopt;
            }
            return test::daytimeLineAt(stoodStillAt ? *stoodStillAt : trueTime() + offset);
        };
        t.http.duringFetch = [this] { fetchTimes.push_back(t.clock.now()); };
        t.http.serve(rssFeed(numberedStories(6)));
        t.start();
        t.run(100);
    }
    DateTime trueTime() const {
        return test::serverEpoch() + static_cast<double>(t.clock.now()) / 86'400'000.0;
    }
    void newTopStory(const std::string& title) {
        auto stories = numberedStories(6);
        stories.insert(stories.begin(), Story{title, "http://news.test/" + title, "x"});
        t.http.serve(rssFeed(stories));
    }
    bool breaking() const { return t.main->news().state().BreakingNews; }
    /// Runs to the heartbeat's next tick of count `count`.
    void runToCount(std::int16_t count) {
        t.clock.advanceUntil([&] { return t.main->schedule().DownloadTickCount() == count; },
                             310 * kSecond);
    }

    TestTicker t;
    double offset = 0;
    std::optional<DateTime> stoodStillAt;
    bool silent = false;
    std::vector<std::int64_t> fetchTimes;
};

TEST(ServerClock, ThatStandsStillOrJumpsCannotHoldBreakingNewsPastTheNextDownload) {
    struct Case {
        const char* name;
        bool standsStill;
        double jump; ///< days, once the story broke
    };
    const Case cases[] = {
        {"its clock stands still", true, 0},
        {"it keeps local time and summer time ends: an hour back", false, -kHourInDays},
        {"its clock is set back a day", false, -kDay},
        {"it keeps local time and summer time begins: an hour on", false, kHourInDays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocks w;
        // Found by the download at count 31: the next one, at count 300, is 269 s later.
        w.newTopStory("Quake");
        w.t.run(31 * kSecond - 100);
        ASSERT_TRUE(w.breaking());
        if (c.standsStill) {
            w.stoodStillAt = w.trueTime();
        }
        w.offset += c.jump;
        w.t.run(268 * kSecond);
        EXPECT_TRUE(w.breaking()) << "no download in between";
        w.t.run(1 * kSecond);
        EXPECT_FALSE(w.breaking()) << "the download at count 300";

        // The window works on: a story found at count 300 ends at count 31, 31 s later.
        w.t.run(299 * kSecond);
        w.newTopStory("Flood");
        w.t.run(1 * kSecond);
        ASSERT_TRUE(w.breaking());
        w.t.run(30 * kSecond);
        EXPECT_TRUE(w.breaking());
        w.t.run(1 * kSecond);
        EXPECT_FALSE(w.breaking());
    }
}

/// The ticker's estimate of the server's time is right after a sleep, before any answer,
/// and the heartbeat goes on from where it stood: one late tick, no burst.
TEST(Sleep, AfterHoursTheScheduleGoesOnAndBreakingNewsEndsAtItsNextDownload) {
    struct Case {
        const char* name;
        VirtualClock::WakeUp wakeUp;
        std::int64_t firstTick; ///< after the wake
    };
    const Case cases[] = {
        {"the timers due fire at the wake", VirtualClock::WakeUp::DueFireAtOnce, 0},
        {"the timers stood still in the sleep", VirtualClock::WakeUp::ResumeWhereTheyStood, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocks w;
        // Found by the download at count 300; the machine sleeps at count 10, half a second
        // before its next tick, and the time server says nothing after it wakes.
        w.t.run(299 * kSecond - 100);
        w.newTopStory("Quake");
        w.t.run(1 * kSecond);
        ASSERT_TRUE(w.breaking());
        w.runToCount(10);
        w.t.run(500);
        w.silent = true;
        const int queries = w.t.socket.connects;
        w.t.clock.sleep(5 * kHour, c.wakeUp);
        const std::int64_t wake = w.t.clock.now();
        EXPECT_NEAR(w.t.main->schedule().serverTimeNow(), w.trueTime(), kSecondInDays)
            << "the steady clock counted the sleep";

        w.fetchTimes.clear();
        w.t.run(c.firstTick);
        EXPECT_EQ(w.t.main->schedule().DownloadTickCount(), 11) << "one late tick";
        w.t.run(21 * kSecond);
        EXPECT_EQ(w.fetchTimes, std::vector<std::int64_t>{wake + c.firstTick + 20 * kSecond})
            << "the download of count 31, the twenty-first tick after the wake";
        EXPECT_FALSE(w.breaking()) << "five hours have passed since the story broke";
        EXPECT_EQ(w.t.socket.connects - queries, 4) << "the queries of counts 15, 20, 25, 30";
    }
}

TEST(Sleep, TheFirstAnswerAfterItSetsTheServersTimeAheadOrBehindTheEstimate) {
    const double differences[] = {10 * 60 * kSecondInDays, -10 * 60 * kSecondInDays, -kDay};
    for (const double difference : differences) {
        SCOPED_TRACE(std::to_string(std::lround(difference / kSecondInDays)) + " s");
        Clocks w;
        // Found by the download at count 300, three hours before the first answer after the
        // machine wakes tells a time `difference` off the estimate.
        w.t.run(299 * kSecond - 100);
        w.newTopStory("Quake");
        w.t.run(1 * kSecond);
        ASSERT_TRUE(w.breaking());
        w.t.clock.sleep(3 * kHour, VirtualClock::WakeUp::DueFireAtOnce);
        w.offset = difference;
        w.runToCount(5);
        w.t.run(1 * kSecond);
        EXPECT_NEAR(w.t.main->schedule().serverTimeNow(), w.trueTime() + difference,
                    2 * kSecondInDays)
            << "the answer is the server's word";

        // The download at count 31 ends the story that broke before the sleep, even where the
        // server's time went back before it; the window works on for the next one.
        w.runToCount(31);
        EXPECT_FALSE(w.breaking());
        w.runToCount(299);
        w.newTopStory("Flood");
        w.runToCount(0);
        ASSERT_TRUE(w.breaking());
        w.runToCount(30);
        EXPECT_TRUE(w.breaking());
        w.runToCount(31);
        EXPECT_FALSE(w.breaking());
    }
}

} // namespace
} // namespace ticker
