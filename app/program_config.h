#pragma once

#include <cstdint>
#include <string>

namespace ticker {

/// The addresses the program is built with.
struct TickerConfig {
    std::string newsUrl;   ///< the feed
    std::string homeUrl;   ///< the maker's home page (name plate)
    std::string creditUrl; ///< the maker's credit page (settings dialog)
    std::string timeHost;  ///< the Daytime server
    std::int32_t timePort = 13;
};

} // namespace ticker
