#include "schedule/daytime.h"

namespace ticker {

namespace {

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

/// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

/// 1970-01-01 counted from 1899-12-30.
constexpr long kUnixEpochDay = 25569;

/// The two-digit number at 1-based `column`; -1 when the field is missing or not two digits.
int field(const std::string& text, std::size_t column) {
    const std::size_t i = column - 1;
    if (i + 2 > text.size()) {
        return -1;
    }
    const char a = text[i];
    const char b = text[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') {
        return -1;
    }
    return (a - '0') * 10 + (b - '0');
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
    const int yy = field(reply, 8);
    const int month = field(reply, 11);
    const int day = field(reply, 14);
    const int hour = field(reply, 17);
    const int minute = field(reply, 20);
    const int second = field(reply, 23);
    if (yy < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    const int year = yy < 30 ? 2000 + yy : 1900 + yy;
    return makeDateTime(year, month, day, hour, minute, second);
}

} // namespace ticker
