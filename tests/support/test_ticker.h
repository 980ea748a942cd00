#pragma once

#include "app/frm_main.h"
#include "schedule/daytime.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_clock.h"

#include <memory>
#include <string>
#include <vector>

namespace ticker::test {

/// One story for a test feed.
struct Story {
    std::string title;
    std::string link;
    std::string description;
};

/// A feed in the layout the ticker reads: each item's "<item>", title, link and
/// description on four consecutive lines, with LF line ends.
std::string rssFeed(const std::vector<Story>& stories);
/// `count` stories "Story 1" ... with links "http://news.test/1" ... and descriptions.
std::vector<Story> numberedStories(int count, const std::string& prefix = "Story");

/// A Daytime reply in the national time service's fixed-column line.
std::string daytimeLine(int year, int month, int day, int hour, int minute, int second);
/// The Daytime reply that tells `time` (to the whole second below it).
std::string daytimeLineAt(DateTime time);

inline constexpr const char* kTestFeedUrl = "http://news.test/news/rss.php";
inline constexpr const char* kTestHomeUrl = "http://www.vornic.test/";
inline constexpr const char* kTestCreditUrl = "http://www.vornic.test/ticker/";

/// 12:00:00 on 6 December 2026, the Daytime server's time at virtual time 0.
DateTime serverEpoch();

/// The whole program on fakes and virtual time, in a temporary program folder.
/// The Daytime server answers every query 20 ms later with the virtual time, counted
/// from `serverEpoch()`, unless `timeServerSilent` is set.
class TestTicker {
  public:
    /// With `realHttp`, downloads go through it to `feedUrl` instead of the scripted fake.
    /// The program folder lies in `storage`.
    explicit TestTicker(HttpFetch* realHttp = nullptr, std::string feedUrl = kTestFeedUrl,
                        TempStorage storage = TempStorage::Temporary);
    ~TestTicker();

    /// Start-up. A test may change the fakes before it.
    void start();
    /// Runs `milliseconds` of virtual time.
    void run(std::int64_t milliseconds) { clock.advance(milliseconds); }

    /// The server's time now, as a date-time.
    double serverTimeNow() const;

    std::string file(const std::string& name) const { return dir.file(name); }

    const Element& element(ElementId id) const { return main->model()[id]; }
    std::string headline() const { return element(ElementId::Headline).caption; }
    std::string description() const { return element(ElementId::Description).caption; }

    /// A press and release at (x, y) of the bar.
    void click(double x, double y, std::int16_t button = mouse_button::Left);
    /// Runs `action`, which may end the process; true when it did.
    bool endsProcess(const std::function<void()>& action);

    TempDir dir;
    VirtualClock clock;
    FakeAppServices app;
    FakeHttpFetch http;
    FakeTcpSocket socket{clock};
    FakeSoundLibrary sound;
    FakeMessageBox messages;
    FakeTextMeasurer text;
    FakeLogonRegistry registry;
    FakeShell shell;
    FakeBarWindow bar;
    FakeSettingsDialogFactory dialogs;
    bool timeServerSilent = false;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<FrmMain> main;
};

} // namespace ticker::test
