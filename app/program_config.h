#pragma once

#include <cstdint>
#include <string>

namespace ticker {

/// The environment variable that, set to anything, switches the start-up marks on
/// (platform/startup_marks.h), for the start-up benchmark. Each composition root reads it
/// before its first mark; nothing else of the program reads the environment.
inline constexpr const char* kStartupMarksVariable = "TICKER_STARTUP_MARKS";

/// The addresses the program is built with.
struct TickerConfig {
    std::string newsUrl;   ///< the feed
    std::string homeUrl;   ///< the maker's home page (name plate)
    std::string creditUrl; ///< the maker's credit page (settings dialog)
    std::string timeHost;  ///< the Daytime server
    std::int32_t timePort = 13;
};

} // namespace ticker
