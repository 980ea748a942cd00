/*
 * Checks makeDateTime and ParseDaytimeReply. makeDateTime counts days from 30 December 1899, adds
 * the time of day as a fraction, and gives no value for a date the calendar lacks.
 * ParseDaytimeReply reads a Daytime reply at fixed columns after its leading line feed and places
 * two-digit years in 1930 to 2029. It gives nothing for a reply that is cut short, out of range or
 * not digits.
 */
#include "schedule/daytime.h"

#include <cmath>
#include <gtest/gtest.h>

namespace ticker {
namespace {

TEST(DateTime, CountsDaysFromTheEndOf1899) {
    EXPECT_EQ(makeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(makeDateTime(1900, 1, 1, 0, 0, 0), 2.0);
    // Noon adds half a day: 36526 days to 1 January 2000, plus 0.5.
    EXPECT_EQ(makeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
    EXPECT_EQ(makeDateTime(2026, 12, 6, 0, 0, 0), 46362.0);
    EXPECT_FALSE(makeDateTime(2025, 2, 29, 0, 0, 0));
    EXPECT_TRUE(makeDateTime(2024, 2, 29, 0, 0, 0));
}

TEST(ParseDaytimeReply, ReadsTheFixedColumns) {
    const auto t = ParseDaytimeReply("\n61015 26-12-06 12:34:56 00 0 0 608.2 UTC(NIST) * \n");
    ASSERT_TRUE(t);
    // 12:34:56 is 12 * 3600 + 34 * 60 + 56 = 45296 seconds, so 45296 / 86400 of a day is added to
    // day 46362.
    EXPECT_NEAR(*t, 46362.0 + (12 * 3600 + 34 * 60 + 56) / 86400.0, 1e-9);
}

TEST(ParseDaytimeReply, PlacesTwoDigitYearsIn1930To2029) {
    const std::pair<const char*, int> cases[] = {
        {"00", 2000}, {"29", 2029}, {"30", 1930}, {"99", 1999}};
    for (const auto& [yy, year] : cases) {
        // Only the two digits after the "\n61015 " prefix change, so each case tests the century
        // rule alone.
        const auto t = ParseDaytimeReply(std::string("\n61015 ") + yy + "-01-01 00:00:00 00 0 0");
        EXPECT_EQ(t, makeDateTime(year, 1, 1, 0, 0, 0)) << yy;
    }
}

TEST(ParseDaytimeReply, RefusesWhatIsNotADateAndTime) {
    const char* cases[] = {
        "",
        "\n61015 26-12-06 12:34:5",       // cut off before column 24
        "\n61015 26-12-06 12:34",         // cut off in the minutes
        "61015 26-12-06 12:34:56 00 0 0", // no leading line feed: the columns are off
        "\n61015 26-13-06 12:34:56",      // month 13
        "\n61015 26-02-30 12:34:56",      // 30 February
        "\n61015 26-12-00 12:34:56",      // day 0
        "\n61015 26-12-06 24:00:00",      // hour 24
        "\n61015 26-12-06 12:60:00",      // minute 60
        "\n61015 26-12-06 12:34:60",      // second 60
        "\n61015 2x-12-06 12:34:56",      // not a number
        "\n61015  6-12-06 12:34:56",      // a blank in the year
        "garbage garbage garbage garbage",
    };
    for (const char* reply : cases) {
        EXPECT_FALSE(ParseDaytimeReply(reply)) << '"' << reply << '"';
    }
}

} // namespace
} // namespace ticker
