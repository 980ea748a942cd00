/*
 * Supplies a ticker wired to fake platform services, with builders for what a test's servers send.
 * Simulated server time is `kServerEpoch` plus the fake clock's reading, and the fake Daytime
 * socket answers with that time as a line. `daytimeLineAt` turns a day-counted date-time into a
 * civil date before formatting it. `TestTicker` owns the temporary folder and the fakes. The
 * platform and main form are built from them, and nothing runs until `start` loads the form.
 */
#include "tests/support/test_ticker.h"

#include "schedule/daytime.h"
#include "tests/support/wave_files.h"

#include <cmath>
#include <cstdio>

namespace ticker::test {

namespace {
/// 12:00:00 on 6 December 2026.
const double kServerEpoch = *makeDateTime(2026, 12, 6, 12, 0, 0);
/// 1970-01-01 counted from 1899-12-30.
constexpr long kUnixEpochDay = 25569;
} // namespace

DateTime serverEpoch() {
    return kServerEpoch;
}

// Inserts each story's text verbatim, with no escaping, so markup in a title reaches the feed as
// markup. A list with no stories gives a channel with no items.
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

// Only the last two digits of the year are printed, so 2026 becomes "26". The line starts and ends
// with a line feed.
std::string daytimeLine(int year, int month, int day, int hour, int minute, int second) {
    char line[80];
    std::snprintf(line, sizeof line,
                  "\n61015 %02d-%02d-%02d %02d:%02d:%02d 00 0 0 608.2 UTC(NIST) * \n", year % 100,
                  month, day, hour, minute, second);
    return line;
}

std::string daytimeLineAt(DateTime time) {
    // Whole seconds, rounded to the nearest first: a date-time is rarely an exact number.
    const auto seconds = static_cast<long long>(std::floor(time * 86400.0 + 1e-6));
    // Floor division, so times before 1970 land on the day before: seconds -1 gives days -1 and
    // secondOfDay 86399.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const long long secondOfDay = seconds - days * 86400;
    // The civil date of a day counted from 1970-01-01, in eras of 400 years from 1 March of
    // year 0.
    const long long z = days - kUnixEpochDay + 719468;
    // The same floor division, applied to 400-year eras. Worked example for 25569.5 (1970-01-01
    // 12:00): days 25569, z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // monthIndex 10. That gives day 1, month 1 and year 369 + 1600 + 1 = 1970, at hour 12.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return daytimeLine(year, month, day, static_cast<int>(secondOfDay / 3600),
                       static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
}

TestTicker::TestTicker(HttpFetch* realHttp, std::string feedUrl, TempStorage storage)
    : dir(storage) {
    // The folder has to be set before the form is built below, because the app's files live in the
    // test's own folder.
    app.folder = dir.path();
    app.resources["WAVE/BREAKINGNEWS"] = alertResource();
    http.clock = &clock;
    // Captures `this` so each answer reads the clock at the moment it is asked; a silent time
    // server gives no answer at all.
    socket.reply = [this]() -> std::optional<std::string> {
        if (timeServerSilent) {
            return std::nullopt;
        }
        return daytimeLineAt(serverTimeNow());
    };
    // A real HTTP fetcher, when given, replaces the fake one; every other service is this object's
    // fake.
    platform =
        std::make_unique<Platform>(Platform{app, clock, socket, realHttp ? *realHttp : http, sound,
                                            messages, text, registry, shell, bar, dialogs});
    // Built last, because it takes the platform made just above.
    main = std::make_unique<FrmMain>(
        *platform, TickerConfig{std::move(feedUrl), kTestHomeUrl, kTestCreditUrl, "time.test", 13});
}

TestTicker::~TestTicker() = default;

void TestTicker::start() {
    main->Form_Load();
}

double TestTicker::serverTimeNow() const {
    // The clock's reading is divided by 1000, taken as seconds past kServerEpoch, and then divided
    // by 86400 into a fraction of a day.
    return kServerEpoch + static_cast<double>(clock.now() / 1000) / 86400.0;
}

void TestTicker::click(double x, double y, std::int16_t button) {
    // A press and release at the same spot with no shift keys, delivered straight to the form.
    main->mouseDown(x, y, button, 0);
    main->mouseUp(x, y, button, 0);
}

// True only when the action throws ProcessEnded. It is false when the action returns normally, and
// any other exception passes through to the caller.
bool TestTicker::endsProcess(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProcessEnded&) {
        return true;
    }
    return false;
}

} // namespace ticker::test
