// Any bytes as the feed copy: the extraction takes at most nine whole items, each
// from single lines, and the cleaning never grows a description beyond its rows'
// replacements.
#include "news/feed_extraction.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string feed(reinterpret_cast<const char*>(data), size);
    std::istringstream in(feed);
    const auto items = ticker::extractItems(in);
    if (items.size() > ticker::kMaxFeedItems) {
        std::abort();
    }
    for (const auto& item : items) {
        // Every field comes from one line of the feed.
        if (item.title.find('\n') != std::string::npos ||
            item.link.find('\n') != std::string::npos ||
            item.description.find('\n') != std::string::npos) {
            std::abort();
        }
        if (item.title.size() > feed.size() || item.link.size() > 2 * feed.size()) {
            std::abort();
        }
    }
    // "&#38;" (5 bytes) becomes "&&" and "<br />" one space: nothing grows.
    if (ticker::cleanDescription(feed).size() > feed.size()) {
        std::abort();
    }
    return 0;
}
