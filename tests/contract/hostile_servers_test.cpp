// The whole program's download and time query on the platform's services against servers
// that misbehave: each case ends in the stated failure or in a correct extraction, the ticker
// runs on, and the feed copy keeps the last good feed whenever a fetch fails. Each case's
// outcome is checked with the case's name.
#include "news/news_engine.h"
#include "schedule/daytime.h"
#include "schedule/schedule.h"
#include "tests/contract/service_factories.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

// `run` spans below are written in these units, so 31 * kSecond is 31 seconds of the ticker's
// time.
constexpr std::int64_t kSecond = 1000;
const char* kFeedPath = "/news/rss.php";

// `reply` is what the server serves once the first good feed is in, unless `redirectLoop` has the
// path redirect to itself instead; `fetchFails` picks which checks apply.
struct FeedCase {
    const char* name;
    HttpReply reply;
    bool fetchFails;
    /// When the fetch goes through: the top story afterwards.
    std::string topStory;
    bool redirectLoop = false;
};

// A fixed seed makes the garbage the same on every run, and masking with 0xFF lets every byte
// value occur.
std::string randomBytes(std::size_t n) {
    std::mt19937 random(867);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::vector<FeedCase> feedCases() {
    const std::string good = rssFeed(numberedStories(3, "Good"));
    std::string crOnly = rssFeed(numberedStories(3, "Mac"));
    // Every line end of this feed becomes a lone carriage return.
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    std::string items;
    // A million bare "<item>\n" lines, about 7 MB, with no closing tag.
    for (int i = 0; i < 1'000'000; ++i) {
        items += "<item>\n";
    }
    // The NUL cases build their strings with an explicit length of 9, so the NUL stays inside
    // them. "a 100 MB body" is 1 << 20 bytes repeated 100 times.
    return {
        {"404", {.status = 404, .body = "Not found"}, true, ""},
        {"500", {.status = 500, .body = good}, true, ""},
        {"a redirect loop", {}, true, "", true},
        {"a body that drips one byte a second",
         {.body = good, .dripBytes = 1, .dripPause = 1000ms},
         true,
         ""},
        {"a server that accepts and never answers", {.silent = true}, true, ""},
        {"a 100 MB body", {.body = std::string(1 << 20, 'x'), .repeat = 100}, true, ""},
        {"binary garbage", {.body = randomBytes(65536)}, false, "Good 1"},
        {"NUL bytes",
         {.body = rssFeed({{std::string("Nul\0Title", 9), "http://n", "a\0b"}})},
         false,
         std::string("Nul\0Title", 9)},
        {"CR-only line ends", {.body = crOnly}, false, "Good 1"},
        {"a line of 1 MB",
         {.body = rssFeed({{"Long line", "http://l", std::string(1 << 20, 'w')}})},
         false,
         "Long line"},
        {"a million item lines", {.body = items}, false, "Good 1"},
    };
}

// `refused` points the query at a port nobody listens on. `timeTaken` says whether the line's time
// is kept. `arrives` says whether a download starts within the 3-second wait.
struct DaytimeCase {
    const char* name;
    DaytimeReply reply;
    bool refused = false;
    bool timeTaken = false;
    bool arrives = true;
};

TEST(HostileFeedServer, EveryCaseEndsInTheStatedFailureOrACorrectExtraction) {
    int ran = 0;
    for (const FeedCase& c : feedCases()) {
        LocalHttpServer server;
        // Short time-outs keep the slow cases short; the defaults are checked elsewhere.
        const std::unique_ptr<HttpFetch> fetch = makeHttpFetch(2000ms, 4000ms);
        TestTicker t(fetch.get(), server.url(kFeedPath));
        // The good feed comes first and is fetched in the first 100 ms, giving a known top story
        // and a feed copy to compare against.
        server.serve(kFeedPath, {.body = rssFeed(numberedStories(3, "Good"))});
        t.start();
        t.run(100);
        ASSERT_EQ(t.headline(), "GOOD 1") << c.name;
        const std::string goodCopy = readFile(t.file(kNewsFileName));

        if (c.redirectLoop) {
            server.redirect(kFeedPath, kFeedPath);
        } else {
            server.serve(kFeedPath, c.reply);
        }
        // These 31 seconds cover the fetch of the hostile reply and, for the slow cases, the 2-
        // and 4-second time-outs.
        t.run(31 * kSecond);
        if (c.fetchFails) {
            EXPECT_EQ(readFile(t.file(kNewsFileName)), goodCopy) << c.name;
            EXPECT_EQ(t.main->news().store().NewsTitles[0], "Good 1") << c.name;
            EXPECT_EQ(t.bar.title, "Vornic News: Top Story: Good 1") << c.name;
        } else {
            EXPECT_EQ(t.main->news().store().NewsTitles[0], c.topStory) << c.name;
        }
        // No case may show the user a message.
        EXPECT_TRUE(t.messages.shown.empty()) << c.name;

        // The ticker runs on: the next download brings the fresh feed.
        server.serve(kFeedPath, {.body = rssFeed(numberedStories(2, "Fresh"))});
        // After 31 + 269 = 300 seconds from the start, the fresh feed must have replaced whatever
        // the hostile reply left.
        t.run(269 * kSecond);
        EXPECT_EQ(t.main->news().store().NewsTitles[0], "Fresh 1") << c.name;
        ++ran;
    }
    std::cout << "[hostile feed server] " << ran << " cases ran\n";
}

TEST(HostileDaytimeServer, OnlyAWholeLineSetsTheTimeAndTheQueriesGoOn) {
    const std::string line = daytimeLine(2026, 12, 24, 18, 30, 15);
    const double then = *makeDateTime(2026, 12, 24, 18, 30, 15);
    const DaytimeCase cases[] = {
        {"garbage", {.packets = {"SSH-2.0-OpenSSH_9.2\r\n"}}},
        {"a cut-off line", {.packets = {line.substr(0, 20)}}},
        {"a 1 MB reply", {.packets = {line + std::string(1 << 20, '#')}}, false, true},
        {"no answer", {.holdOpen = true}, false, false, false},
        {"a refused connection", {}, true, false, false},
        {"an answer in two packets",
         {.packets = {line.substr(0, 18), line.substr(18)}, .gap = 300ms}},
        {"the whole line", {.packets = {line}}, false, true},
    };
    int ran = 0;
    for (const DaytimeCase& c : cases) {
        LocalDaytimeServer server(c.reply);
        const std::unique_ptr<TcpSocket> socket = makeTcpSocket();
        const std::unique_ptr<TimerFactory> clock = makeTimerFactory();
        int downloads = 0;
        Schedule schedule(*socket, *clock, "127.0.0.1", c.refused ? refusedPort() : server.port(),
                          Schedule::Hooks{[&] { ++downloads; }, [] { return true; }});
        // The handler is wired before the first query, so no packet of the answer arrives unheard.
        socket->onDataArrival([&](std::int32_t n) { schedule.WinsockTime_DataArrival(n); });

        schedule.SyncServerTime();
        // The first hook counts downloads; the query's end shows as a download starting.
        const bool arrived = runEventsUntil([&] { return downloads > 0; }, 3s);
        EXPECT_EQ(arrived, c.arrives) << c.name;
        // Every answer starts the pending first download, whether its time converts or not.
        EXPECT_EQ(schedule.LatestServerTime(), c.timeTaken ? then : 0.0) << c.name;

        // The next query drops whatever the last one left open, and works.
        if (!c.refused) {
            // The same server now answers the whole line, so the second query must set the time
            // whatever the first one left.
            server.setReply({.packets = {line}});
            schedule.SyncServerTime();
            EXPECT_TRUE(runEventsUntil([&] { return schedule.LatestServerTime() == then; }, 5s))
                << c.name;
            // Only the silent case leaves a connection open; the second query must have closed it
            // from the ticker's side.
            if (c.reply.holdOpen) {
                EXPECT_TRUE(runEventsUntil([&] { return server.closedByPeer() >= 1; }, 5s))
                    << "the silent connection was dropped";
            }
        }
        ++ran;
    }
    std::cout << "[hostile Daytime server] " << ran << " cases ran\n";
}

} // namespace
} // namespace ticker::test
