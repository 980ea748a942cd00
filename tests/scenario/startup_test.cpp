/*
 * Runs the whole ticker on test fakes through start-up and shut-down, and checks what each leaves
 * behind: files in the folder, the bar's place, registry entries, timers, sound calls and
 * messages. Each test builds a TestTicker, sets conditions on its fakes or folder, then calls
 * start() before reading the results. Shut-down runs inside endsProcess, which reports whether the
 * process ended.
 */
#include "tests/support/test_ticker.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::readFile;
using test::TestTicker;

TEST(StartUp, FirstStartInAnEmptyFolderWritesTheDefaultsAndDocksTheBar) {
    TestTicker t;
    t.app.area = PixelRect{0, 0, 1024, 738};
    t.start();

    // The five defaults are written in this order with CRLF line ends.
    EXPECT_EQ(readFile(t.file("settings.ini")),
              "[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\nTopStoryHold=12\r\n"
              "Moveable=True\r\nBreakingNewsSFX=True\r\n");
    const SettingsValues& v = t.main->settings().values();
    EXPECT_EQ(v, (SettingsValues{true, 6, 12, true, true}));

    EXPECT_EQ(t.bar.x, 0);
    // Bar positions are in twips, 15 per pixel. A 67-pixel bar docked at the bottom of a 738-pixel
    // area starts at (738 - 67) * 15 = 10065.
    EXPECT_EQ(t.bar.y, (738 - 67) * 15);
    EXPECT_EQ(t.bar.w, 1024 * 15);
    EXPECT_EQ(t.bar.h, 67 * 15);
    EXPECT_EQ(t.bar.topMost, true);
    EXPECT_EQ(t.bar.shows, 1);
    // The headline band takes the bar's width less 65 pixels, here 959.
    EXPECT_EQ(t.element(ElementId::HeadlineBand).width, 1024 - 65);

    EXPECT_EQ(t.registry.values.at("vornic-ticker"), t.dir.path() + "/vornic-ticker");
    EXPECT_EQ(t.app.currentDirectory, t.dir.path());
    // 12000 ms is TopStoryHold=12 in milliseconds, but the timer stays off while the first
    // download is pending.
    EXPECT_EQ(t.main->TimerNews().interval(), 12000);
    EXPECT_FALSE(t.main->TimerNews().enabled());
    EXPECT_TRUE(t.main->news().state().FirstDownloadPending);
    const std::vector<std::uint8_t>& alert = t.app.resources.at("WAVE/BREAKINGNEWS");
    // The alert clip is written out byte for byte from the embedded resource.
    EXPECT_EQ(readFile(t.file(kAlertFileName)), std::string(alert.begin(), alert.end()));
    EXPECT_NE(t.main->alert().AlertStream(), 0u);
    EXPECT_TRUE(t.messages.shown.empty());
    // The start-up time query closes any earlier connection before it sets the host and port and
    // connects.
    EXPECT_EQ(t.socket.log,
              (std::vector<std::string>{"close", "host:time.test", "port:13", "connect"}));
}

TEST(StartUp, ASecondCopyEndsBeforeTouchingAnything) {
    TestTicker t;
    t.app.otherCopyRunning = true;
    EXPECT_TRUE(t.endsProcess([&] { t.start(); }));
    // An empty folder after the exit shows that nothing was written before the process ended.
    EXPECT_TRUE(std::filesystem::is_empty(t.dir.path()));
    EXPECT_EQ(t.bar.shows, 0);
    EXPECT_TRUE(t.sound.calls.empty());
    EXPECT_TRUE(t.registry.calls.empty());
}

TEST(StartUp, RemovesWhatWritesCutShortLeftAndNothingElse) {
    namespace fs = std::filesystem;
    TestTicker t;
    const std::vector<std::string> leftovers = {"settings.ini.k3Xq9Z", "news.txt.Ab12Cd",
                                                "breakingnewssfx.wav.0aB1c2"};
    const std::vector<std::string> others = {"readme.txt.Ab12Cd", "settings.ini.bak"};
    for (const auto& name : leftovers) {
        test::writeFile(t.file(name), std::string(1000, 'x'));
        // The leftovers are backdated an hour. Each of the others has either a foreign base name
        // or a suffix that is not six characters long, and must survive.
        fs::last_write_time(t.file(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    for (const auto& name : others) {
        test::writeFile(t.file(name), "x");
    }
    t.start();
    for (const auto& name : leftovers) {
        EXPECT_FALSE(fs::exists(t.file(name))) << name;
    }
    for (const auto& name : others) {
        EXPECT_TRUE(fs::exists(t.file(name))) << name;
    }
}

TEST(StartUp, TheLogOnEntryNamesTheRunningExecutableWhateverItsName) {
    TestTicker t;
    t.app.name = "ticker-1";
    t.app.path = "/opt/ticker/ticker-1.2";
    t.start();
    // The entry is keyed by the application name and holds the full executable path, even when the
    // file name differs from that name.
    EXPECT_EQ(t.registry.values.at("ticker-1"), "/opt/ticker/ticker-1.2");
}

TEST(StartUp, SoundFailuresAreReportedInOrderAndTheBarStillShows) {
    TestTicker t;
    t.sound.failInit = true;
    t.start();
    ASSERT_EQ(t.messages.shown.size(), 2u);
    EXPECT_EQ(t.messages.shown[0].text,
              "Could not initialize digital sound system\r\n(error code: 3)");
    EXPECT_EQ(t.messages.shown[0].title, "Error");
    // Each failure gets its own message, the init failure first. The stream stays 0, yet the bar
    // still shows.
    EXPECT_EQ(t.messages.shown[0].style, 48);
    EXPECT_EQ(t.messages.shown[1].text, "Can't open stream\r\n(error code: 8)");
    EXPECT_EQ(t.main->alert().AlertStream(), 0u);
    EXPECT_EQ(t.bar.shows, 1);
}

TEST(StartUp, WithTheSoundOffNoAlertFileIsWritten) {
    TestTicker t;
    test::writeFile(t.file("settings.ini"), "[Settings]\r\nBreakingNewsSFX=False\r\n");
    t.start();
    EXPECT_FALSE(std::filesystem::exists(t.file(kAlertFileName)));
    EXPECT_EQ(t.main->alert().AlertStream(), 0u);
    // The existing line keeps its place, and the missing defaults are appended after it in the
    // usual order.
    EXPECT_EQ(readFile(t.file("settings.ini")),
              "[Settings]\r\nBreakingNewsSFX=False\r\nStartup=True\r\nAltHeadlines=6\r\n"
              "TopStoryHold=12\r\nMoveable=True\r\n");
}

TEST(ShutDown, StopsTheSoundDeletesTheAlertFileAndEndsTheProcess) {
    TestTicker t;
    t.start();
    ASSERT_TRUE(std::filesystem::exists(t.file(kAlertFileName)));
    // A click at (35, 5) ends the process after pumping events once and emptying the headline
    // caption.
    EXPECT_TRUE(t.endsProcess([&] { t.click(35, 5); }));
    EXPECT_FALSE(std::filesystem::exists(t.file(kAlertFileName)));
    EXPECT_EQ(t.sound.calls.back(), "Free");
    EXPECT_EQ(t.app.processEventsCalls, 1);
    EXPECT_EQ(t.main->model()[ElementId::Headline].caption, "");
}

TEST(ShutDown, TheSystemClosingTheWindowEndsTheProcessToo) {
    TestTicker t;
    t.start();
    // A close from the system takes the same ending path, so the alert file goes too.
    EXPECT_TRUE(t.endsProcess([&] { t.main->systemClose(); }));
    EXPECT_FALSE(std::filesystem::exists(t.file(kAlertFileName)));
}

} // namespace
} // namespace ticker
