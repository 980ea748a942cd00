// A week of the ticker's life in virtual time: the whole program on the fakes, every
// heartbeat, time query, download, headline step and wipe tick of seven days, driven by a
// seeded random script of what the world does (the feed, the time server, the user, the
// sound output, the machine's sleep). The rules that must hold whatever happens are checked
// after every event; a broken rule fails with its seed and the world's latest event, and
// the same seed breaks it again. TICKER_WEEK_SEEDS runs other seeds: "N" runs seeds 1 to N
// (0: none), "A-B" seeds A to B.
#include "news/feed_extraction.h"
#include "news/news_engine.h"
#include "platform/file_helpers.h"
#include "platform/http_rules.h"
#include "platform/native_path.h"
#include "settings/settings_dialog_model.h"
#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::TestTicker;
using test::VirtualClock;

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr double kSecondsPerDay = 86400.0;
constexpr std::int16_t kTestKeyShift = shift_mask::Shift | shift_mask::Ctrl | shift_mask::Alt;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/// The seeds of the test command (one under the sanitizers, which take many times as long),
/// or those TICKER_WEEK_SEEDS names.
std::vector<std::uint64_t> weekSeeds() {
    std::uint64_t first = 1;
    std::uint64_t last = kSanitized ? 1 : 3;
    if (const char* text = std::getenv("TICKER_WEEK_SEEDS"); text != nullptr && *text != '\0') {
        unsigned long long a = 0;
        unsigned long long b = 0;
        if (std::sscanf(text, "%llu-%llu", &a, &b) == 2 && a <= b) {
            first = a;
            last = b;
        } else if (std::sscanf(text, "%llu", &a) == 1) {
            last = a; // 0: none
        }
    }
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t s = first; s <= last; ++s) {
        seeds.push_back(s);
    }
    return seeds;
}

/// The script's dice: the same seed throws the same numbers on every platform (the engine's
/// output is fixed by the standard; the distributions are not, so none is used).
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t below(std::uint64_t n) { return engine_() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low + 1)));
    }
    /// Mostly near `low`, now and then up to `high`: the range grows fourfold at a time, with
    /// a chance of three in five each time.
    std::int64_t spread(std::int64_t low, std::int64_t high) {
        std::int64_t top = low;
        while (top < high && chance(60)) {
            top = std::min(high, top * 4);
        }
        return between(low, top);
    }
    template <typename T, std::size_t N> const T& pick(const T (&table)[N]) {
        return table[below(N)];
    }

  private:
    std::mt19937_64 engine_;
};

/// A piece of a description as the feed sends it and as the store keeps it once cleaned.
struct Piece {
    const char* sent;
    const char* kept;
};
constexpr Piece kDescriptionPieces[] = {
    {"Work starts in spring", "Work starts in spring"},
    {"fish &#38; chips", "fish && chips"},
    {"the council&#8217;s vote", "the council's vote"},
    {"<br />", " "},
    {"<em>more</em> to follow", "more to follow"},
    {"<strong>at last</strong>", "at last"},
    {"&#34;quoted&#34;", "\"quoted\""},
    {"AT&amp;T &eacute;t&eacute; &#x2014; &#8364;5",
     "AT&amp;T &eacute;t&eacute; &#x2014; &#8364;5"},
    {"<span style=\"text-decoration: underline;\">read</span>", "read"},
    {"&bogus; &#1; &", "&bogus; &#1; &"},
};
/// Title words: a title is kept as the feed sends it.
constexpr const char* kTitleWords[] = {
    "Council",  "approves", "Q&amp;A:", "&quot;Rates&quot;", "It&#8217;s", "AT&T",
    "&#x2014;", "harbour",  "bridge",   "&lt;b&gt;",         "&AMP;",      "storm",
};

/// A declaration of the feed's encoding and a word written in it.
struct Encoding {
    const char* declaration; ///< nothing: no XML declaration at all
    const char* accented;
};
constexpr Encoding kEncodings[] = {
    {"UTF-8", "caf\xC3\xA9"},   {"utf-8", "Z\xC3\xBCrich"},         {"ISO-8859-1", "caf\xE9"},
    {"iso-8859-1", "cr\xE8me"}, {"windows-1252", "\x93quoted\x94"}, {"koi8-r", "caf\xC3\xA9"},
    {nullptr, "na\xC3\xAFve"},
};

struct WeekStory {
    std::string title;
    std::string link;        ///< as sent
    std::string keptLink;    ///< as the store keeps it
    std::string description; ///< as sent
    std::string keptDescription;
};

/// What the store may hold of a story the world sent.
struct Sent {
    std::string link;
    std::string description;
    /// A body cut short inside its description line: the store may keep a beginning of it.
    bool mayBeCut = false;
};

/// A cut description: the beginning of the whole one, but for its last piece, which the cut
/// may have split before its clean-up could recognise it.
bool beginsAlike(const std::string& whole, const std::string& cut) {
    constexpr std::size_t kLongestPiece = 64;
    const std::size_t sure = cut.size() > kLongestPiece ? cut.size() - kLongestPiece : 0;
    return cut.size() <= whole.size() + kLongestPiece && whole.compare(0, sure, cut, 0, sure) == 0;
}

/// The bytes of the file at `path`, read in one piece; nothing when there is none.
std::optional<std::string> fileBytes(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

/// Where `text` departs from `expected`, for a failure's message.
std::string firstDifference(const std::string& text, const std::string& expected) {
    const auto at = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first -
        text.begin());
    const std::size_t from = at > 40 ? at - 40 : 0;
    return std::to_string(text.size()) + " bytes, the sent story's " +
           std::to_string(expected.size()) + ", apart from byte " + std::to_string(at) + ": \"" +
           text.substr(from, 80) + "\" against \"" + expected.substr(from, 80) + "\"";
}

/// A feed body and where each of its items lies in it.
struct Body {
    std::shared_ptr<const std::string> text;
    std::vector<std::pair<std::size_t, std::size_t>> items; ///< [begin, end) of each item
};

struct Stats {
    std::map<std::string, int> events;
    int downloads = 0;
    int failedDownloads = 0;
    int longestFailedRun = 0;
    int breakingStarts = 0;
    std::int64_t longestBreaking = 0; ///< from the download that began it to the one that ended it
    int longestBreakingDownloads = 0;
    int longestBreakingFailed = 0;
    int timeQueries = 0;
    std::int64_t longestTimeUnchanged =
        0; ///< `LatestServerTime` the same: no answer, or the same moment
    int sleeps = 0;
    std::int64_t asleep = 0;
    std::size_t mostPendingEvents = 0;
    std::size_t largestStoredField = 0;
    std::int64_t milliseconds = 0;
    std::uint64_t clockEvents = 0; ///< ticks, answers, calls kept at the gate
};

/// The world around the ticker for one week, and the rules it checks.
class Week {
  public:
    explicit Week(std::uint64_t seed) : seed_(seed), dice_(seed) {}

    /// Runs the week; the broken rule, if any, with the seed and the event before it.
    std::optional<std::string> run();
    const Stats& stats() const { return stats_; }

  private:
    // The script.
    void startUp();
    std::string nextEvent();
    std::string feedEvent();
    std::string timeServerEvent();
    std::string userEvent();
    std::string soundEvent();
    std::string machineEvent();

    WeekStory newStory();
    Body feedBody(const std::vector<WeekStory>& stories, const Encoding& encoding, bool crlf) const;
    void serveGood();
    std::optional<std::string> timeServerReply();
    DateTime trueTime() const;
    void click(ElementId id);
    SettingsDialogEvents& dialog() { return *t_.dialogs.events; }

    // The rules.
    bool runChecked(std::int64_t milliseconds);
    bool checkEachEvent();
    bool checkDownload();
    bool checkAll();
    bool checkStore();
    bool checkTimers();
    bool fail(const std::string& rule);
    std::string when() const;

    std::uint64_t seed_;
    Dice dice_;
    TestTicker t_{nullptr, test::kTestFeedUrl, test::TempStorage::Memory};
    Stats stats_;
    std::string lastEvent_ = "start-up";
    int eventNumber_ = 0;
    std::optional<std::string> broken_;

    // The feed.
    int storyNumber_ = 0;
    std::vector<WeekStory> stories_;     ///< the feed's stories, the top story first
    std::vector<WeekStory> sentStories_; ///< as the standing body sends them
    std::map<std::string, Sent> sent_;
    Body standingBody_;
    bool standingOk_ = false;
    std::shared_ptr<const std::string> queuedBody_; ///< of the answer queued for one download
    std::size_t largestSentField_ = 0;

    // The time server.
    enum class TimeServer { Right, Silent, Garbage, StandsStill };
    TimeServer timeServer_ = TimeServer::Right;
    double serverOffset_ = 0; ///< days the server's clock is off
    DateTime stoodStillAt_ = 0;

    // What a download found, taken as the fetch answers.
    struct DownloadStart {
        std::string topStory;
        bool breaking = false;
        bool firstPending = false;
        bool ok = false;
        std::shared_ptr<const std::string> body;
    };
    std::optional<DownloadStart> download_;
    std::shared_ptr<const std::string> written_; ///< the body news.txt holds
    std::string writtenCopy_;                    ///< and its bytes in the file
    DateTime firstSeen_ = 0;
    std::int64_t firstSeenSteady_ = 0;
    bool breaking_ = false;
    std::int64_t breakingSince_ = 0;
    int downloadsInBreaking_ = 0;
    int failedInBreaking_ = 0;
    int failedRun_ = 0;
    DateTime latestServerTime_ = 0;
    std::int64_t timeTakenAt_ = 0;
    std::int64_t boxOpenFor_ = 0;
};

std::string describeMs(std::int64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%lldd %02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / kDay), static_cast<long long>(ms / kHour % 24),
                  static_cast<long long>(ms / kMinute % 60),
                  static_cast<long long>(ms / kSecond % 60), static_cast<long long>(ms % 1000));
    return text;
}

std::string Week::when() const {
    return describeMs(t_.clock.now());
}

bool Week::fail(const std::string& rule) {
    if (!broken_) {
        std::ostringstream text;
        text << "seed " << seed_ << ", at " << when() << ", after event " << eventNumber_ << " ("
             << lastEvent_ << "): " << rule << "\n  again: TICKER_WEEK_SEEDS=" << seed_ << "-"
             << seed_;
        broken_ = text.str();
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The feed.

WeekStory Week::newStory() {
    WeekStory story;
    const int number = ++storyNumber_;
    story.title = "Story " + std::to_string(number) + ":";
    for (std::int64_t words = dice_.between(1, 6); words > 0; --words) {
        story.title += " ";
        story.title += dice_.pick(kTitleWords);
    }
    switch (dice_.below(4)) {
    case 0:
        story.link = "http://news.test/story.php?id=" + std::to_string(number) + "&#038;src=rss";
        story.keptLink = "http://news.test/story.php?id=" + std::to_string(number) + "&&src=rss";
        break;
    case 1:
        story.link = story.keptLink = "https://news.test/" + std::to_string(number);
        break;
    case 2:
        story.link = story.keptLink = "  http://news.test/a?b=" + std::to_string(number) + " ";
        break;
    default:
        story.link = story.keptLink = "file:///etc/" + std::to_string(number);
        break;
    }
    const bool wrapped = dice_.chance(20);
    for (std::int64_t pieces = dice_.between(0, 5); pieces > 0; --pieces) {
        const Piece& piece = dice_.pick(kDescriptionPieces);
        const std::string gap = story.description.empty() ? "" : " ";
        story.description += gap + piece.sent;
        story.keptDescription += gap + piece.kept;
    }
    if (wrapped) {
        story.description = "<![CDATA[" + story.description + "]]>";
    }
    return story;
}

Body Week::feedBody(const std::vector<WeekStory>& stories, const Encoding& encoding,
                    bool crlf) const {
    const std::string end = crlf ? "\r\n" : "\n";
    auto text = std::make_shared<std::string>();
    if (encoding.declaration != nullptr) {
        *text +=
            std::string("<?xml version=\"1.0\" encoding=\"") + encoding.declaration + "\"?>" + end;
    }
    *text += "<rss version=\"2.0\">" + end + "<channel>" + end + "<title>Vornic News " +
             encoding.accented + "</title>" + end;
    Body body;
    for (const WeekStory& story : stories) {
        const std::size_t begin = text->size();
        *text += "<item>" + end;
        *text += "<title>" + story.title + "</title>" + end;
        *text += "<link>" + story.link + "</link>" + end;
        *text += "<description>" + story.description + "</description>" + end;
        body.items.emplace_back(begin, text->size());
        *text += "</item>" + end;
    }
    *text += "</channel>" + end + "</rss>" + end;
    body.text = std::move(text);
    return body;
}

/// The feed of the world's stories, sent as it is until the next change.
void Week::serveGood() {
    const Encoding& encoding = dice_.pick(kEncodings);
    std::vector<WeekStory> stories = stories_;
    for (WeekStory& story : stories) {
        // A word in the feed's own encoding: the store keeps the bytes as sent.
        if (dice_.chance(30)) {
            story.title += std::string(" ") + encoding.accented;
        }
    }
    standingBody_ = feedBody(stories, encoding, dice_.chance(30));
    standingOk_ = true;
    sentStories_ = stories;
    for (const WeekStory& story : stories) {
        Sent& sent = sent_[story.title];
        sent.link = story.keptLink;
        sent.description = story.keptDescription;
        largestSentField_ = std::max(
            {largestSentField_, story.title.size(), story.link.size(), story.description.size()});
    }
    t_.http.takes = 0;
    t_.http.serve(*standingBody_.text);
}

std::string Week::feedEvent() {
    // A new top story now and then; the rest is the trouble a feed gives.
    constexpr int kWeights[] = {8, 6, 3, 4, 3, 4, 3, 3, 3, 1};
    std::uint64_t roll = dice_.below(38);
    int kind = 0;
    while (roll >= static_cast<std::uint64_t>(kWeights[kind])) {
        roll -= static_cast<std::uint64_t>(kWeights[kind]);
        ++kind;
    }
    switch (kind) {
    case 0: {
        stories_.insert(stories_.begin(), newStory());
        stories_.resize(std::min<std::size_t>(stories_.size(), 12));
        serveGood();
        return "feed: a new top story, " + std::to_string(stories_.size()) + " items";
    }
    case 1: {
        // The same top story; the others change, as a feed's lower items do.
        if (stories_.size() > 1 && dice_.chance(50)) {
            stories_[1 + dice_.below(stories_.size() - 1)] = newStory();
        }
        if (dice_.chance(30)) {
            stories_.resize(dice_.between(1, static_cast<std::int64_t>(stories_.size())));
        }
        serveGood();
        return "feed: the same top story, " + std::to_string(stories_.size()) + " items";
    }
    case 2: {
        standingBody_ = feedBody({}, dice_.pick(kEncodings), false);
        standingOk_ = true;
        t_.http.takes = 0;
        t_.http.serve(*standingBody_.text);
        return "feed: empty";
    }
    case 3: {
        serveGood();
        const std::string& whole = *standingBody_.text;
        const auto cut = static_cast<std::size_t>(dice_.below(whole.size()));
        for (std::size_t i = 0; i < standingBody_.items.size(); ++i) {
            const auto [begin, end] = standingBody_.items[i];
            if (cut > begin && cut < end) {
                sent_[sentStories_.at(i).title].mayBeCut = true;
            }
        }
        standingBody_.text = std::make_shared<std::string>(whole.substr(0, cut));
        t_.http.serve(*standingBody_.text);
        return "feed: cut short at byte " + std::to_string(cut);
    }
    case 4: {
        auto text = std::make_shared<std::string>();
        if (dice_.chance(50)) {
            *text = "<html><body><h1>502 Bad Gateway</h1></body></html>\n";
        } else {
            for (std::int64_t n = dice_.between(0, 4096); n > 0; --n) {
                *text += static_cast<char>(dice_.below(256));
            }
        }
        standingBody_ = Body{text, {}};
        standingOk_ = true;
        t_.http.takes = 0;
        t_.http.serve(*text);
        return "feed: garbage, " + std::to_string(text->size()) + " bytes";
    }
    case 5:
        standingOk_ = false;
        t_.http.takes = 0;
        t_.http.fail("HTTP status 500");
        return "feed: HTTP 500";
    case 6:
        standingOk_ = false;
        t_.http.takes = http::kTotalTimeout.count();
        t_.http.fail("timed out");
        return "feed: slower than the time-out";
    case 7:
        serveGood();
        t_.http.takes = dice_.between(1, 10) * kSecond;
        return "feed: slow, in time";
    case 8:
        standingOk_ = false;
        t_.http.takes = 0;
        t_.http.fail("connection refused");
        return "feed: connection refused";
    default: {
        // Huge, once: nine items, one of them long, then a tail of megabytes that is never
        // read. The feed is its usual size again at the next download.
        stories_.resize(9);
        for (WeekStory& story : stories_) {
            story = newStory();
        }
        WeekStory& longOne = stories_[dice_.below(9)];
        for (int repeat = 0; repeat < 300; ++repeat) {
            const Piece& piece = kDescriptionPieces[repeat % std::size(kDescriptionPieces)];
            longOne.description += std::string(" ") + piece.sent;
            longOne.keptDescription += std::string(" ") + piece.kept;
        }
        serveGood();
        const std::string& good = *standingBody_.text;
        const std::size_t closing = good.rfind("</channel>");
        const std::string item = "<item>\n<title>Never read</title>\n<link>http://news.test/"
                                 "tail</link>\n<description>" +
                                 std::string(200, 'x') + "</description>\n</item>\n";
        auto text = std::make_shared<std::string>(good.substr(0, closing));
        for (int i = 0; i < 4000; ++i) {
            *text += item;
        }
        *text += good.substr(closing);
        t_.http.queued.assign(1, FetchResult{true, *text, ""});
        queuedBody_ = text;
        return "feed: huge, " + std::to_string(text->size()) + " bytes, once";
    }
    }
}

// ---------------------------------------------------------------------------------------
// The time server.

DateTime Week::trueTime() const {
    return test::serverEpoch() + static_cast<double>(t_.clock.now()) / (kSecondsPerDay * 1000);
}

std::optional<std::string> Week::timeServerReply() {
    ++stats_.timeQueries;
    switch (timeServer_) {
    case TimeServer::Silent:
        return std::nullopt;
    case TimeServer::Garbage:
        return std::string("SSH-2.0-OpenSSH_9.2\r\n");
    case TimeServer::StandsStill:
        return test::daytimeLineAt(stoodStillAt_);
    case TimeServer::Right:
        break;
    }
    return test::daytimeLineAt(trueTime() + serverOffset_);
}

std::string Week::timeServerEvent() {
    t_.socket.latency = dice_.chance(80) ? 20 : dice_.between(20, 4000);
    switch (dice_.below(7)) {
    case 0:
    case 1:
        timeServer_ = TimeServer::Right;
        return "time server: answers, in " + std::to_string(t_.socket.latency) + " ms";
    case 2:
        timeServer_ = TimeServer::Silent;
        return "time server: silent";
    case 3:
        timeServer_ = TimeServer::Garbage;
        return "time server: garbage";
    case 4:
        timeServer_ = TimeServer::StandsStill;
        stoodStillAt_ = trueTime() + serverOffset_;
        return "time server: its clock stands still";
    default: {
        const std::int64_t seconds = dice_.spread(1, 6 * 3600) * (dice_.chance(50) ? 1 : -1);
        serverOffset_ += static_cast<double>(seconds) / kSecondsPerDay;
        timeServer_ = TimeServer::Right;
        return "time server: its clock jumps " + std::to_string(seconds) + " s";
    }
    }
}

// ---------------------------------------------------------------------------------------
// The user, the sound output and the machine.

void Week::click(ElementId id) {
    const Element& e = t_.element(id);
    t_.click(e.left + e.width / 2, e.top + e.height / 2);
}

std::string Week::userEvent() {
    using namespace dialog_control;
    switch (dice_.below(9)) {
    case 0:
        t_.main->mouseDown(t_.element(ElementId::Logo).left + 5,
                           t_.element(ElementId::Logo).top + 5, mouse_button::Left, 0);
        return "user: opens the settings";
    case 1: {
        if (!t_.main->settingsDialog().isOpen()) {
            return "user: (no dialog open)";
        }
        const std::int64_t alt = dice_.between(0, 30);
        const std::int64_t hold = dice_.chance(80) ? dice_.between(alt, 60) : dice_.between(0, 99);
        dialog().textEdited(AltHeadlinesBox, std::to_string(alt));
        dialog().textEdited(TopStoryHoldBox, std::to_string(hold));
        for (const std::size_t box : {StartupCheckBox, MoveableCheckBox, AlertSoundCheckBox}) {
            if (dice_.chance(25)) {
                dialog().checkClicked(box);
            }
        }
        if (dice_.chance(25)) {
            t_.dialogs.last->close();
            dialog().closedByUser();
            return "user: edits the settings and closes the dialog";
        }
        dialog().buttonClicked(OkButton);
        return "user: sets " + std::to_string(alt) + " s and " + std::to_string(hold) +
               " s and presses OK";
    }
    case 2:
        click(dice_.chance(50) ? ElementId::Headline : ElementId::Description);
        return "user: clicks the story";
    case 3:
        click(t_.main->controls().Collapsed() ? ElementId::ExpandButton
                                              : ElementId::CollapseButton);
        return "user: collapses or expands the bar";
    case 4:
        if (t_.bar.state == WindowState::Minimised) {
            t_.bar.state = WindowState::Normal;
            return "user: restores the bar from the task bar";
        }
        click(ElementId::MinimiseButton);
        return "user: minimises the bar";
    case 5: {
        // A press on the bar's own surface drags it (when it may move).
        const double width = t_.bar.w / 15.0;
        for (int tries = 0; tries < 20; ++tries) {
            const double x = static_cast<double>(dice_.below(static_cast<std::uint64_t>(width)));
            const double y = static_cast<double>(dice_.below(67));
            if (!t_.main->model().hitTest(x, y)) {
                const auto dx = static_cast<std::int32_t>(dice_.between(-3000, 3000));
                const auto dy = static_cast<std::int32_t>(dice_.between(-3000, 200));
                t_.bar.drag = [dx, dy](test::FakeBarWindow& bar) {
                    bar.move(bar.x + dx, bar.y + dy, bar.w, bar.h);
                };
                t_.main->mouseDown(x, y, mouse_button::Left, 0);
                t_.main->mouseUp(x, y, mouse_button::Left, 0);
                return "user: drags the bar by " + std::to_string(dx) + ", " + std::to_string(dy) +
                       " twips";
            }
        }
        return "user: (found no surface to drag)";
    }
    case 6:
        t_.main->keyUp(key_code::F1, kTestKeyShift);
        return "user: presses the hidden key";
    case 7:
        boxOpenFor_ = dice_.spread(kSecond, 30 * kMinute);
        return "user: will leave the next message box open for " + std::to_string(boxOpenFor_) +
               " ms";
    default:
        t_.main->mouseMove(static_cast<double>(dice_.below(1000)),
                           static_cast<double>(dice_.below(67)), 0, 0);
        return "user: moves the mouse over the bar";
    }
}

std::string Week::soundEvent() {
    if (dice_.chance(50)) {
        t_.sound.failPlay = !t_.sound.failPlay;
        return t_.sound.failPlay ? "sound: the output fails to play" : "sound: the output plays";
    }
    t_.sound.failStreams = !t_.sound.failStreams;
    return t_.sound.failStreams ? "sound: the output refuses clips"
                                : "sound: the output takes clips";
}

std::string Week::machineEvent() {
    const std::int64_t sleep = dice_.spread(kMinute, 12 * kHour);
    const bool atOnce = dice_.chance(50);
    t_.clock.sleep(sleep, atOnce ? VirtualClock::WakeUp::DueFireAtOnce
                                 : VirtualClock::WakeUp::ResumeWhereTheyStood);
    ++stats_.sleeps;
    stats_.asleep += sleep;
    return "machine: sleeps " + describeMs(sleep) +
           (atOnce ? ", the timers due fire at the wake" : ", the timers stood still");
}

std::string Week::nextEvent() {
    const std::uint64_t roll = dice_.below(100);
    std::string event;
    if (roll < 35) {
        event = feedEvent();
    } else if (roll < 55) {
        event = timeServerEvent();
    } else if (roll < 95) {
        // The user's input is an event of the bar, handled as one of the program's handlers.
        t_.clock.runHandler([&] { event = userEvent(); });
    } else if (roll < 99) {
        event = soundEvent();
    } else {
        event = machineEvent();
    }
    ++stats_.events[event.substr(0, event.find(':'))];
    return event;
}

void Week::startUp() {
    if (dice_.chance(50)) {
        const std::int64_t alt = dice_.between(1, 20);
        test::writeFile(t_.file("settings.ini"),
                        "[Settings]\r\nAltHeadlines=" + std::to_string(alt) +
                            "\r\nTopStoryHold=" + std::to_string(dice_.between(alt, 40)) +
                            "\r\nMoveable=" + (dice_.chance(50) ? "True" : "False") + "\r\n");
    }
    for (int i = 0; i < 7; ++i) {
        stories_.push_back(newStory());
    }
    serveGood();
    t_.socket.reply = [this] { return timeServerReply(); };
    t_.http.duringFetch = [this] {
        const TickerState& state = t_.main->news().state();
        // The answer queued goes first, once.
        const bool queued = !t_.http.queued.empty();
        download_ =
            DownloadStart{state.PreviousTopStory, state.BreakingNews, state.FirstDownloadPending,
                          queued || standingOk_, queued ? queuedBody_ : standingBody_.text};
    };
    t_.messages.whileOpen = [this](const test::ShownMessage&) {
        if (boxOpenFor_ > 0) {
            t_.clock.advance(std::exchange(boxOpenFor_, 0));
        }
    };
    t_.start();
}

// ---------------------------------------------------------------------------------------
// The rules.

bool Week::runChecked(std::int64_t milliseconds) {
    bool holds = true;
    t_.clock.advanceUntil(
        [&] {
            holds = checkEachEvent();
            return !holds;
        },
        milliseconds);
    return holds;
}

/// After every event of the clock: cheap rules, and the download's when one ran.
bool Week::checkEachEvent() {
    const TickerState& state = t_.main->news().state();
    if (t_.clock.nestedHandlers() != 0) {
        return fail("a handler ran inside another");
    }
    if (state.CurrentHeadline < 0 || state.CurrentHeadline > 4) {
        return fail("the rotation index is " + std::to_string(state.CurrentHeadline));
    }
    const DateTime serverTime = t_.main->schedule().LatestServerTime();
    if (serverTime != latestServerTime_) {
        latestServerTime_ = serverTime;
        timeTakenAt_ = t_.clock.now();
    }
    stats_.longestTimeUnchanged =
        std::max(stats_.longestTimeUnchanged, t_.clock.now() - timeTakenAt_);
    if (download_) {
        return checkDownload();
    }
    if (state.BreakingNews != breaking_) {
        return fail("breaking news changed without a download");
    }
    return true;
}

/// After each download: the file, the store and breaking news.
bool Week::checkDownload() {
    const DownloadStart start = *download_;
    download_.reset();
    const TickerState& state = t_.main->news().state();
    const HeadlineStore& store = t_.main->news().store();
    ++stats_.downloads;
    if (!start.ok) {
        ++stats_.failedDownloads;
        stats_.longestFailedRun = std::max(stats_.longestFailedRun, ++failedRun_);
    } else {
        failedRun_ = 0;
        if (start.body != written_) {
            written_ = start.body;
            writtenCopy_ = crlfText(*written_);
        }
    }

    const std::optional<std::string> copy = fileBytes(t_.file(kNewsFileName));
    if (copy.has_value() != (written_ != nullptr) || (copy && *copy != writtenCopy_)) {
        return fail("news.txt is not the copy of the last download that was written");
    }
    if (!checkStore()) {
        return false;
    }

    const bool decision = start.ok && !start.firstPending;
    const std::string& topStory = store.NewsTitles[0];
    const bool newTopStory = decision && topStory != start.topStory;
    if (state.BreakingNews && !start.breaking && !newTopStory) {
        return fail("breaking news started without a new top story");
    }
    if (!decision && state.BreakingNews != start.breaking) {
        return fail("a download that decided nothing changed breaking news");
    }
    if (decision) {
        const DateTime now = t_.main->schedule().serverTimeNow();
        if (newTopStory) {
            firstSeen_ = now;
            firstSeenSteady_ = t_.clock.now();
            if (state.TopStoryFirstSeen != now) {
                return fail("the new top story's time is not the server's time now");
            }
        }
        // The time since the story was first seen, by the server's clock and by the steady
        // clock: a server whose clock stands still or steps back cannot stretch the window.
        const double byServer = (now - firstSeen_) * kSecondsPerDay;
        const double bySteady = static_cast<double>(t_.clock.now() - firstSeenSteady_) / 1000;
        if ((byServer >= 30.5 || bySteady >= 30.5) && state.BreakingNews) {
            return fail("breaking news outlived its window: " + std::to_string(byServer) +
                        " s by the server's clock, " + std::to_string(bySteady) +
                        " s by the steady clock since the story was first seen");
        }
        if (byServer <= 30.0 && bySteady <= 30.0 &&
            state.BreakingNews != (start.breaking || newTopStory)) {
            return fail("breaking news ended inside its window");
        }
    }
    if (state.BreakingNews && !start.breaking) {
        ++stats_.breakingStarts;
        breakingSince_ = t_.clock.now();
        downloadsInBreaking_ = 0;
        failedInBreaking_ = 0;
        if (t_.bar.state != WindowState::Normal || t_.main->controls().Collapsed()) {
            return fail("breaking news did not bring the bar back");
        }
    }
    if (start.breaking || state.BreakingNews) {
        ++downloadsInBreaking_;
        failedInBreaking_ += start.ok ? 0 : 1;
    }
    if (start.breaking && !state.BreakingNews &&
        t_.clock.now() - breakingSince_ > stats_.longestBreaking) {
        stats_.longestBreaking = t_.clock.now() - breakingSince_;
        stats_.longestBreakingDownloads = downloadsInBreaking_;
        stats_.longestBreakingFailed = failedInBreaking_;
    }
    breaking_ = state.BreakingNews;
    return checkTimers();
}

/// At most nine items, each whole: the title, link and description of one story sent.
bool Week::checkStore() {
    const HeadlineStore& store = t_.main->news().store();
    const std::size_t end = store.endOfList();
    if (end > kMaxFeedItems) {
        return fail("the store holds " + std::to_string(end) + " items");
    }
    for (std::size_t i = kMaxFeedItems; i < HeadlineStore::kSlots; ++i) {
        if (!store.NewsTitles[i].empty() || !store.NewsLinks[i].empty() ||
            !store.NewsDescriptions[i].empty()) {
            return fail("slot " + std::to_string(i) + " is filled");
        }
    }
    for (std::size_t i = 0; i < end; ++i) {
        const std::string& title = store.NewsTitles[i];
        stats_.largestStoredField =
            std::max({stats_.largestStoredField, title.size(), store.NewsDescriptions[i].size()});
        if (i == 0 && title == kNoNewsTitle) {
            if (store.NewsDescriptions[0] != kNoNewsDescription) {
                return fail("\"No News\" without its description");
            }
            continue;
        }
        const auto it = sent_.find(title);
        if (it == sent_.end()) {
            return fail("slot " + std::to_string(i) + " holds a title never sent: " + title);
        }
        const Sent& sent = it->second;
        const std::string& description = store.NewsDescriptions[i];
        const bool wholeDescription = description == sent.description ||
                                      (sent.mayBeCut && beginsAlike(sent.description, description));
        if (store.NewsLinks[i] != sent.link || !wholeDescription) {
            return fail("slot " + std::to_string(i) + " is not one whole story: " + title +
                        "\n  link: " + store.NewsLinks[i] + "\n  sent: " + sent.link +
                        "\n  description: " + firstDifference(description, sent.description));
        }
    }
    return true;
}

/// Every timer as the ticker's state says it must be; the program's memory bounded.
bool Week::checkTimers() {
    const std::vector<VirtualClock::TimerState> timers = t_.clock.timers();
    const std::int64_t now = t_.clock.now();
    // Made in this order: the heartbeat and the headline timer with the window, the wipe's
    // at start-up.
    if (timers.size() != 3) {
        return fail(std::to_string(timers.size()) + " timers live");
    }
    const VirtualClock::TimerState& heartbeat = timers[0];
    if (!heartbeat.armed || heartbeat.period != 1000 || heartbeat.due < now ||
        heartbeat.due > now + 1000) {
        return fail("the heartbeat is not ticking every second");
    }
    const TickerState& state = t_.main->news().state();
    Timer& news = t_.main->TimerNews();
    const VirtualClock::TimerState& newsTimer = timers[1];
    if (news.enabled() == state.FirstDownloadPending || newsTimer.armed != news.enabled()) {
        return fail("the headline timer runs before the first download or stops after it");
    }
    if (news.interval() < 1000 || news.interval() > 99000 || news.interval() % 1000 != 0 ||
        (newsTimer.armed && (newsTimer.period != news.interval() || newsTimer.due < now ||
                             newsTimer.due > now + news.interval()))) {
        return fail("the headline timer's interval is " + std::to_string(news.interval()));
    }
    const VirtualClock::TimerState& wipe = timers[2];
    const bool uncovered = t_.element(ElementId::HeadlineCover).height <= 1 &&
                           t_.element(ElementId::DescriptionCover).width <= 1;
    if (!state.FirstDownloadPending && wipe.armed == uncovered) {
        return fail(wipe.armed ? "the wipe runs on with the story uncovered"
                               : "the wipe stopped with the story covered");
    }

    const std::size_t pending = t_.clock.pendingEvents();
    stats_.mostPendingEvents = std::max(stats_.mostPendingEvents, pending);
    // At most one call kept by each gated caller (three timers and the socket) and one answer
    // on its way.
    if (pending > 5 || t_.socket.bytesArriving() != 0 || t_.http.queued.size() > 1) {
        return fail("events pile up: " + std::to_string(pending) + " waiting");
    }
    if (!HandlerGate::isOpen()) {
        return fail("the handler gate stays closed between events");
    }
    if (t_.dialogs.live != (t_.main->settingsDialog().isOpen() ? 1 : 0)) {
        return fail(std::to_string(t_.dialogs.live) + " settings dialogs live");
    }
    if (stats_.largestStoredField > largestSentField_) {
        return fail("a stored text is longer than anything sent");
    }
    for (const std::string& link : t_.shell.opened) {
        if (link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) {
            return fail("the browser got " + link);
        }
    }
    // The fakes' records of what the program did were read: they start again.
    t_.shell.opened.clear();
    t_.http.urls.clear();
    t_.socket.log.clear();
    t_.messages.shown.clear();
    t_.sound.calls.clear();
    t_.sound.played.clear();
    t_.sound.freed.clear();
    t_.sound.streamPaths.clear();
    t_.registry.calls.clear();
    return true;
}

bool Week::checkAll() {
    return checkEachEvent() && checkStore() && checkTimers();
}

std::optional<std::string> Week::run() {
    const auto started = std::chrono::steady_clock::now();
    startUp();
    if (checkAll()) {
        while (t_.clock.now() < kWeek) {
            if (!runChecked(dice_.spread(kSecond, 90 * kMinute))) {
                break;
            }
            ++eventNumber_;
            lastEvent_ = nextEvent();
            if (!checkAll()) {
                break;
            }
        }
    }
    stats_.clockEvents = t_.clock.firedEvents();
    stats_.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    return broken_;
}

TEST(Week, EveryRuleHoldsThroughAWeekOfOrdinaryTrouble) {
    const std::vector<std::uint64_t> seeds = weekSeeds();
    if (seeds.empty()) {
        GTEST_SKIP() << "TICKER_WEEK_SEEDS names no seed";
    }
    for (const std::uint64_t seed : seeds) {
        Week week(seed);
        const std::optional<std::string> broken = week.run();
        const Stats& s = week.stats();
        std::cout << "[week] seed " << seed << ": " << s.milliseconds << " ms, " << s.clockEvents
                  << " events of the clock; " << s.downloads << " downloads, " << s.failedDownloads
                  << " failed, at most " << s.longestFailedRun << " in a row; " << s.breakingStarts
                  << " breaking news, the longest " << describeMs(s.longestBreaking) << " over "
                  << s.longestBreakingDownloads << " downloads (" << s.longestBreakingFailed
                  << " failed); " << s.timeQueries
                  << " time queries, the server's time unchanged for up to "
                  << describeMs(s.longestTimeUnchanged) << "; " << s.sleeps << " sleeps, "
                  << describeMs(s.asleep) << " asleep; at most " << s.mostPendingEvents
                  << " events waiting; largest stored text " << s.largestStoredField
                  << " bytes; world events:";
        for (const auto& [kind, count] : s.events) {
            std::cout << " " << kind << " " << count;
        }
        std::cout << "\n";
        EXPECT_FALSE(broken) << broken.value_or("");
    }
}

} // namespace
} // namespace ticker
