#include "schedule/daytime.h"

namespace ticker {

namespace {

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

/// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar), counted in eras
/// of 400 years from 1 March of year 0, each era 146097 days long.
long daysFromCivil(long year, unsigned month, unsigned day) {
    year -= month <= 2; // a year counted from March: January and February end it
    const long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

/// 1970-01-01 counted from 1899-12-30.
constexpr long kUnixEpochDay = 25569;

/// The two-digit number at 1-based `column`; -1 when the field is missing or not two digits.
int field(const std::string& text, std::size_t column) {
    const std::size_t i = column - 1;
    if (i + 2 > text.size()) {
        return -1;
    }
    const char tens = text[i];
    const char units = text[i + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return -1;
    }
    return (tens - '0') * 10 + (units - '0');
}

} // namespace

std::optional<DateTime> makeDateTime(int year, int month, int day, int hour, int minute,
                                     int second) {
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const long days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kUnixEpochDay;
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::optional<DateTime> ParseDaytimeReply(const std::string& reply) {
    const int shortYear = field(reply, 8);
    const int month = field(reply, 11);
    const int day = field(reply, 14);
    const int hour = field(reply, 17);
    const int minute = field(reply, 20);
    const int second = field(reply, 23);
    if (shortYear < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    const int year = shortYear < 30 ? 2000 + shortYear : 1900 + shortYear;
    return makeDateTime(year, month, day, hour, minute, second);
}

} // namespace ticker
