#pragma once

#include <string>

namespace ticker {

inline constexpr const char* kNewsFileName = "news.txt";
inline constexpr const char* kAlertFileName = "breakingnewssfx.wav";

/// The path of the program's file `name` in `programFolder`, composed afresh at each use.
inline std::string programFile(const std::string& programFolder, const std::string& name) {
    return programFolder + "/" + name;
}

} // namespace ticker

namespace ticker {

/// The program's title, and the title of message boxes that have none of their own.
inline constexpr const char* kAppTitle = "Vornic Desktop Ticker";

} // namespace ticker
