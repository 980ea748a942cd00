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

/// UTF-8 `text` in capitals, by Unicode's full upper-case mapping (news/case_table.h),
/// whatever the C library's locale: "stra\u00dfe" becomes "STRASSE", "\ufb01nance" "FINANCE",
/// a dotless "\u0131" "I". ASCII changes only in its letters. A byte that is not part of a
/// UTF-8 character stays as it is unless it is an ASCII letter.
std::string toCapitals(const std::string& text);

} // namespace ticker
