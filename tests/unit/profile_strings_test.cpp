/*
 * Tests the INI readers and writers against real files in a temporary folder. Reading matches
 * section and key names without case and around spaces, strips quotes from a value, lets the first
 * of duplicate keys win, and cuts the value to the buffer size less one. Writing creates a missing
 * file or section, rewrites a key's line in place, and adds a new key after the last line of its
 * section, leaving every other byte as it was.
 */
#include "platform/profile_strings.h"

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The size counts the terminator, so 256 returns at most 255 characters and 4 returns 3.
std::string read(const std::string& file, const std::string& key, std::size_t size = 256) {
    return getPrivateProfileString("Settings", key, "", size, file);
}

TEST(ProfileStrings, ReadsLikeTheSystemFunctions) {
    TempDir dir;
    const std::string file = dir.file("settings.ini");
    // [Other] before and [Last] after hold the same or similar keys, so a read that crossed
    // section bounds would show in the results below.
    writeFile(file, "; a comment\r\n[Other]\r\nAltHeadlines=99\r\n"
                    "[ settings ]\r\n  altheadlines =  7 \r\nQuoted=\"  spaced  \"\r\n"
                    "Empty=\r\nNoEquals\r\nTwice=1\r\nTwice=2\r\n[Last]\nX=1\n");
    EXPECT_EQ(read(file, "AltHeadlines"), "7");
    EXPECT_EQ(read(file, "Quoted"), "  spaced  ");
    EXPECT_EQ(read(file, "Empty"), "");
    EXPECT_EQ(read(file, "NoEquals"), "");
    EXPECT_EQ(read(file, "Twice"), "1");
    EXPECT_EQ(read(file, "X"), "");
    EXPECT_EQ(getPrivateProfileString("Last", "x", "", 256, file), "1");
    EXPECT_EQ(getPrivateProfileString("Missing", "X", "dflt", 256, file), "dflt");
    EXPECT_EQ(read(dir.file("no-such-file"), "AltHeadlines"), "");
    // A folder at the path reads as no file.
    EXPECT_EQ(read(dir.path(), "AltHeadlines"), "") << "a folder reads as no file";
}

TEST(ProfileStrings, CutsLongValuesToTheBuffer) {
    TempDir dir;
    const std::string file = dir.file("settings.ini");
    writeFile(file, "[Settings]\r\nLong=" + std::string(300, 'v') + "\r\n");
    EXPECT_EQ(read(file, "Long"), std::string(255, 'v'));
    EXPECT_EQ(read(file, "Long", 4), "vvv");
}

TEST(ProfileStrings, WritesNewFilesSectionsAndKeysInPlace) {
    struct Step {
        const char* section;
        const char* key;
        const char* value;
        const char* fileAfter;
    };
    // In the third step the section keeps its header's spelling, while the key line takes the
    // caller's 'STARTUP'.
    const Step steps[] = {
        {"Settings", "Startup", "True", "[Settings]\r\nStartup=True\r\n"},
        {"Settings", "AltHeadlines", "6", "[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\n"},
        {"settings", "STARTUP", "False", "[Settings]\r\nSTARTUP=False\r\nAltHeadlines=6\r\n"},
        {"Other", "A", "1", "[Settings]\r\nSTARTUP=False\r\nAltHeadlines=6\r\n[Other]\r\nA=1\r\n"},
        {"Settings", "Moveable", "True",
         "[Settings]\r\nSTARTUP=False\r\nAltHeadlines=6\r\nMoveable=True\r\n[Other]\r\nA=1\r\n"},
    };
    TempDir dir;
    const std::string file = dir.file("settings.ini");
    for (const Step& s : steps) {
        ASSERT_TRUE(writePrivateProfileString(s.section, s.key, s.value, file));
        EXPECT_EQ(readFile(file), s.fileAfter) << s.key;
    }
}

TEST(ProfileStrings, KeepsEveryOtherByteOfTheUsersFile) {
    TempDir dir;
    const std::string file = dir.file("settings.ini");
    // LF-only lines, a comment, blank lines and no line end at the end of the file.
    writeFile(file,
              "# mine\n[Settings]\nStartup = False ; note\n\nTopStoryHold=20\n\n[Other]\nB=2");
    // AltHeadlines lands after TopStoryHold=20, before the blank line, with the file's LF line
    // end. The last line, which ends without one, gets one before C=3.
    ASSERT_TRUE(writePrivateProfileString("Settings", "AltHeadlines", "6", file));
    ASSERT_TRUE(writePrivateProfileString("Other", "C", "3", file));
    EXPECT_EQ(readFile(file), "# mine\n[Settings]\nStartup = False ; note\n\nTopStoryHold=20\n"
                              "AltHeadlines=6\n\n[Other]\nB=2\nC=3\n");
}

TEST(ProfileStrings, AFileThatCannotBeWrittenStaysAsItWas) {
    TempDir dir;
    // A folder at the file's path makes the write fail and survives; in the next check, a missing
    // parent folder is not created.
    std::filesystem::create_directory(dir.file("settings.ini"));
    EXPECT_FALSE(writePrivateProfileString("Settings", "A", "1", dir.file("settings.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("settings.ini")));

    EXPECT_FALSE(writePrivateProfileString("Settings", "A", "1", dir.file("missing/settings.ini")));
}

} // namespace
} // namespace ticker
