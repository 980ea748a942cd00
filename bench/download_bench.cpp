// How long one download takes from the fetched body to the fitted labels, and the
// extraction alone, for a nine-item feed and a 5 MB feed.
#include "news/feed_extraction.h"
#include "tests/support/test_ticker.h"

#include <benchmark/benchmark.h>
#include <sstream>

namespace {

using namespace ticker;

std::string nineItemFeed() {
    return test::rssFeed(test::numberedStories(9, "Headline number"));
}

/// About 5 MB: a long feed of realistic items with cleaning work in every description.
std::string bigFeed() {
    std::vector<test::Story> stories;
    for (int i = 0; stories.size() * 520 < 5'000'000; ++i) {
        stories.push_back(
            {"Council approves &#38; funds the new harbour bridge, part " + std::to_string(i),
             "http://news.vornic.example/story.php?id=" + std::to_string(i) + "&#038;src=rss",
             "<![CDATA[<strong>Work starts</strong> in spring<br />The council&#8217;s "
             "vote was close &#38; the mayor said &#34;at last&#34;. <em>More</em> to "
             "follow as the plans are published in full this week.]]>"});
    }
    return test::rssFeed(stories);
}

void downloadRun(benchmark::State& state, const std::string& body) {
    test::TestTicker t;
    t.timeServerSilent = true;
    t.http.serve(body);
    t.start();
    t.main->keyUp(112, 7); // the first download
    for (auto _ : state) {
        t.main->keyUp(112, 7); // forgets the top story and downloads again
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void extraction(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        std::istringstream in(body);
        benchmark::DoNotOptimize(extractItems(in));
    }
}

void BM_DownloadRun_NineItems(benchmark::State& state) {
    downloadRun(state, nineItemFeed());
}
void BM_DownloadRun_5MB(benchmark::State& state) {
    downloadRun(state, bigFeed());
}
void BM_Extraction_NineItems(benchmark::State& state) {
    extraction(state, nineItemFeed());
}
void BM_Extraction_5MB(benchmark::State& state) {
    extraction(state, bigFeed());
}

} // namespace

BENCHMARK(BM_DownloadRun_NineItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownloadRun_5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction_NineItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Extraction_5MB)->Unit(benchmark::kMicrosecond);
