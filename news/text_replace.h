#pragma once

#include <string>
#include <string_view>

namespace ticker {

/// Replaces every occurrence of `from` in `text` with `to`, scanning once from the
/// first character to the last: text that was just put in is never looked at again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

/// As `replaceAll`, matching `from` without regard to ASCII letter case.
std::string replaceAllIgnoringCase(std::string_view text, std::string_view from,
                                   std::string_view to);

/// `text` in capitals, by the C library with the user's locale (so any code page
/// works); a text that is not valid in the locale's encoding has its ASCII letters
/// put in capitals only.
std::string toCapitals(const std::string& text);

} // namespace ticker
