#include "settings/settings.h"

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(SettingsConversion, Flags) {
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

TEST(SettingsConversion, Times) {
    const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
        {"6", 6},
        {" 12 ", 12},
        {"2.5", 2},
        {"3.5", 4},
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
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(convertTime(text), expected) << '"' << text << '"';
    }
}

class SettingsFile : public ::testing::Test {
  protected:
    TempDir dir;
    std::string ini() const { return settingsFilePath(dir.path()); }
    Settings settings;
};

TEST_F(SettingsFile, FillsOnlyTheMissingOrEmptyKeysAndKeepsTheRest) {
    writeFile(ini(), "[Settings]\r\nTopStoryHold=20\r\nAltHeadlines=\r\nStartup=false\r\n");
    settings.LoadSettings(dir.path());
    EXPECT_EQ(settings.values(), (SettingsValues{false, 6, 20, true, true}));
    EXPECT_EQ(readFile(ini()), "[Settings]\r\nTopStoryHold=20\r\nAltHeadlines=6\r\n"
                               "Startup=false\r\nMoveable=True\r\nBreakingNewsSFX=True\r\n");
}

TEST_F(SettingsFile, ValuesThatDoNotConvertUseTheDefaultAndStayInTheFile) {
    const std::string file = "[Settings]\r\nStartup=maybe\r\nAltHeadlines=fast\r\n"
                             "TopStoryHold=40000\r\nMoveable=0\r\nBreakingNewsSFX=1\r\n";
    writeFile(ini(), file);
    settings.LoadSettings(dir.path());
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
