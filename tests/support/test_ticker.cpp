#include "tests/support/test_ticker.h"

#include "schedule/daytime.h"
#include "tests/support/wave_files.h"

#include <cmath>
#include <cstdio>

namespace ticker::test {

namespace {
/// 12:00:00 on 6 December 2026.
const double kServerEpoch = *makeDateTime(2026, 12, 6, 12, 0, 0);
} // namespace

std::string rssFeed(const std::vector<Story>& stories) {
    std::string feed = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<rss version=\"2.0\">\n"
                       "<channel>\n<title>Vornic News</title>\n";
    for (const Story& story : stories) {
        feed += "<item>\n";
        feed += "<title>" + story.title + "</title>\n";
        feed += "<link>" + story.link + "</link>\n";
        feed += "<description>" + story.description + "</description>\n";
        feed += "</item>\n";
    }
    feed += "</channel>\n</rss>\n";
    return feed;
}

std::vector<Story> numberedStories(int count, const std::string& prefix) {
    std::vector<Story> stories;
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        stories.push_back({prefix + " " + number, "http://news.test/" + number,
                           "About " + prefix + " " + number});
    }
    return stories;
}

std::string daytimeLine(int year, int month, int day, int hour, int minute, int second) {
    char line[80];
    std::snprintf(line, sizeof line,
                  "\n61015 %02d-%02d-%02d %02d:%02d:%02d 00 0 0 608.2 UTC(NIST) * \n", year % 100,
                  month, day, hour, minute, second);
    return line;
}

TestTicker::TestTicker(HttpFetch* realHttp, std::string feedUrl) {
    app.folder = dir.path();
    app.resources["WAVE/BREAKINGNEWS"] = alertResource();
    socket.reply = [this]() -> std::optional<std::string> {
        if (timeServerSilent) {
            return std::nullopt;
        }
        const double now = serverTimeNow();
        const double days = std::floor(now);
        const long secs = std::lround((now - days) * 86400.0);
        // Rebuild the civil date from the epoch: the tests stay within a few days of it.
        const int dayOffset = static_cast<int>(days - std::floor(kServerEpoch));
        return daytimeLine(2026, 12, 6 + dayOffset, static_cast<int>(secs / 3600),
                           static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    };
    platform =
        std::make_unique<Platform>(Platform{app, clock, socket, realHttp ? *realHttp : http, sound,
                                            messages, text, registry, shell, bar, dialogs});
    main = std::make_unique<FrmMain>(
        *platform, TickerConfig{std::move(feedUrl), kTestHomeUrl, kTestCreditUrl, "time.test", 13});
}

TestTicker::~TestTicker() = default;

void TestTicker::start() {
    main->Form_Load();
}

double TestTicker::serverTimeNow() const {
    return kServerEpoch + static_cast<double>(clock.now() / 1000) / 86400.0;
}

void TestTicker::click(double x, double y, std::int16_t button) {
    main->mouseDown(x, y, button, 0);
    main->mouseUp(x, y, button, 0);
}

bool TestTicker::endsProcess(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProcessEnded&) {
        return true;
    }
    return false;
}

} // namespace ticker::test
