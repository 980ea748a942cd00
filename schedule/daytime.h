#pragma once

#include <optional>
#include <string>

namespace ticker {

/// The date-time value: days since 30 December 1899, the time of day as the fraction.
using DateTime = double;

/// The date-time of the given civil date and time; nothing when they do not form a
/// valid date and time (month 1-12, a day the month has, 00:00:00 to 23:59:59).
std::optional<DateTime> makeDateTime(int year, int month, int day, int hour, int minute,
                                     int second);

/// Reads a Daytime reply in the fixed-column line that the national time service
/// sends ("\nJJJJJ YY-MM-DD HH:MM:SS ..."): year at columns 8-9, month 11-12,
/// day 14-15, hour 17-18, minute 20-21, second 23-24, counted from 1. A two-digit
/// year 00-29 is 2000-2029, 30-99 is 1930-1999. Nothing when a field is missing,
/// is not two digits, or the date or time is not valid.
std::optional<DateTime> ParseDaytimeReply(const std::string& reply);

} // namespace ticker
