/*
 * Tests how settings text converts to values and how Settings keeps its file in a given folder.
 * convertFlag and convertTime give nullopt for text they refuse, and the caller then keeps a
 * default or an earlier value. SettingsValues follows the file's key order: Startup, AltHeadlines,
 * TopStoryHold, Moveable and BreakingNewsSFX, with defaults true, 6, 12, true, true.
 */
#include "settings/settings.h"

#include "tests/support/temp_dir.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <string_view>

namespace ticker {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(SettingsConversion, Flags) {
    // Flags read True or False in any case, trimmed, or any number. Zero, '0.0' included, is
    // false; every other number, '-1' included, is true.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"True", true},     {"TRUE", true},       {"true", true},
        {"False", false},   {"false", false},     {" False ", false},
        {"0", false},       {"1", true},          {"-1", true},
        {"5", true},        {"0.0", false},       {"yes", std::nullopt},
        {"", std::nullopt}, {"1x", std::nullopt}, {"Truee", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(convertFlag(text), expected) << '"' << text << '"';
    }
}

// Times round halves to even ('2.5' gives 2, '3.5' gives 4) and raise results under 1 to 1, so
// '.4' rounds to 0 and then becomes 1. Text outside the 16-bit range is refused rather than
// raised, so '-5' gives 1 but '-32769' nothing.
const std::pair<const char*, std::optional<std::int16_t>> kTimeCases[] = {
    {"6", 6},
    {" 12 ", 12},
    {"+7", 7},
    {"2.5", 2},
    {"3.5", 4},
    {"12.6", 13},
    {"5.", 5},
    {".4", 1},
    {"32", 32},
    {"99", 99},
    {"0", 1},
    {"-5", 1},
    {"32767", 32767},
    {"32768", std::nullopt},
    {"-32769", std::nullopt},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"1e3", std::nullopt},
    {"6 s", std::nullopt},
    {"12,6", std::nullopt},
    {".", std::nullopt},
    {"+-1", std::nullopt},
};

TEST(SettingsConversion, Times) {
    for (const auto& [text, expected] : kTimeCases) {
        EXPECT_EQ(convertTime(text), expected) << '"' << text << '"';
    }
}

TEST(SettingsConversion, TimesReadTheSameWhereTheLocaleWritesADecimalComma) {
    // Copied, because the text setlocale returns may be overwritten by the next call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Locale names differ between systems, so each is tried and the first whose decimal point is a
    // comma is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::string_view(std::localeconv()->decimal_point) == ",") {
            comma = name;
            break;
        }
    }
    if (comma == nullptr) {
        // GTEST_SKIP returns from the test, so the locale is put back first.
        std::setlocale(LC_NUMERIC, before.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    for (const auto& [text, expected] : kTimeCases) {
        EXPECT_EQ(convertTime(text), expected) << '"' << text << "\" in " << comma;
    }
    EXPECT_EQ(convertFlag("0.0"), false) << comma;
    std::setlocale(LC_NUMERIC, before.c_str());
}

// Each test gets a fresh temporary folder and Settings; ini() is the file Settings uses inside it.
class SettingsFile : public ::testing::Test {
  protected:
    TempDir dir;
    std::string ini() const { return settingsFilePath(dir.path()); }
    Settings settings;
};

TEST_F(SettingsFile, FillsOnlyTheMissingOrEmptyKeysAndKeepsTheRest) {
    writeFile(ini(), "[Settings]\r\nTopStoryHold=20\r\nAltHeadlines=\r\nStartup=false\r\n");
    settings.LoadSettings(dir.path());
    // Keys with a value keep their text, even 'false' in lower case. The empty AltHeadlines and
    // the missing two are written with their defaults.
    EXPECT_EQ(settings.values(), (SettingsValues{false, 6, 20, true, true}));
    EXPECT_EQ(readFile(ini()), "[Settings]\r\nTopStoryHold=20\r\nAltHeadlines=6\r\n"
                               "Startup=false\r\nMoveable=True\r\nBreakingNewsSFX=True\r\n");
}

TEST_F(SettingsFile, ValuesThatDoNotConvertUseTheDefaultAndStayInTheFile) {
    const std::string file = "[Settings]\r\nStartup=maybe\r\nAltHeadlines=fast\r\n"
                             "TopStoryHold=40000\r\nMoveable=0\r\nBreakingNewsSFX=1\r\n";
    writeFile(ini(), file);
    settings.LoadSettings(dir.path());
    // 40000 does not fit 16 bits, so 12 is used; the unreadable lines are not replaced, and the
    // file stays byte for byte.
    EXPECT_EQ(settings.values(), (SettingsValues{true, 6, 12, false, true}));
    EXPECT_EQ(readFile(ini()), file);
}

TEST_F(SettingsFile, AFolderInPlaceOfTheFileGivesTheDefaults) {
    std::filesystem::create_directory(ini());
    settings.LoadSettings(dir.path());
    EXPECT_EQ(settings.values(), (SettingsValues{true, 6, 12, true, true}));
    EXPECT_TRUE(std::filesystem::is_directory(ini()));
}

TEST_F(SettingsFile, ReloadTakesWhatConvertsAndKeepsTheRest) {
    settings.LoadSettings(dir.path());
    writeFile(ini(), "[Settings]\r\nStartup=False\r\nAltHeadlines=\r\nTopStoryHold=x\r\n"
                     "Moveable=False\r\n");
    // The empty AltHeadlines and the unreadable TopStoryHold keep the values held since the first
    // load.
    settings.reload(dir.path());
    EXPECT_EQ(settings.values(), (SettingsValues{false, 6, 12, false, true}));
}

TEST_F(SettingsFile, SaveWritesAllFiveKeysInTheirOrder) {
    settings.assign(SettingsValues{false, 45, 99, true, false});
    settings.save(dir.path());
    EXPECT_EQ(readFile(ini()), "[Settings]\r\nStartup=False\r\nAltHeadlines=45\r\n"
                               "TopStoryHold=99\r\nMoveable=True\r\nBreakingNewsSFX=False\r\n");
}

} // namespace
} // namespace ticker
