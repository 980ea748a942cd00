// The program's files against whatever a user, a full disk or a crash leaves behind.
#include "platform/atomic_file.h"
#include "platform/file_helpers.h"
#include "platform/native_path.h"
#include "platform/profile_strings.h"
#include "settings/settings.h"
#include "tests/support/child_task.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace ticker {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

namespace fs = std::filesystem;

struct SettingsCase {
    const char* name;
    std::string file;              ///< settings.ini as the user left it
    SettingsValues expected;       ///< what the ticker runs with
    std::vector<std::string> kept; ///< lines of the user's file that must still be there
};

TEST(HostileSettings, TheTickerRunsWithTheRightValuesAndKeepsTheUsersKeys) {
    const std::string longValue(300, '7');
    const SettingsCase cases[] = {
        {"values that do not convert",
         "[Settings]\r\nStartup=sometimes\r\nAltHeadlines=six\r\nTopStoryHold=1e9\r\n"
         "Moveable=\r\nBreakingNewsSFX=0x1\r\n",
         {true, 6, 12, true, true},
         {"Startup=sometimes", "AltHeadlines=six", "TopStoryHold=1e9", "BreakingNewsSFX=0x1"}},
        {"values of 300 characters",
         "[Settings]\r\nAltHeadlines=" + longValue + "\r\n",
         {true, 6, 12, true, true},
         {"AltHeadlines=" + longValue}},
        {"a file without the section",
         "Startup=False\r\nAltHeadlines=9\r\n",
         {true, 6, 12, true, true},
         {"Startup=False", "AltHeadlines=9"}},
        {"written on Windows",
         "[Settings]\r\nStartup=False\r\nAltHeadlines=3\r\nTopStoryHold=8\r\nMoveable=False\r\n"
         "BreakingNewsSFX=False\r\n",
         {false, 3, 8, false, false},
         {}},
        {"LF only",
         "[Settings]\nStartup=0\nAltHeadlines=4\nTopStoryHold=5\n[Extra]\nMine=1\n",
         {false, 4, 5, true, true},
         {"Mine=1", "[Extra]"}},
        {"binary garbage",
         std::string("\0\xff[Settings\r\n=\r\n\x01\x02", 14),
         {true, 6, 12, true, true},
         {}},
    };
    for (const SettingsCase& c : cases) {
        TempDir dir;
        writeFile(settingsFilePath(dir.path()), c.file);
        Settings settings;
        settings.LoadSettings(dir.path());
        EXPECT_EQ(settings.values(), c.expected) << c.name;
        const std::string after = readFile(settingsFilePath(dir.path()));
        for (const std::string& line : c.kept) {
            EXPECT_NE(after.find(line), std::string::npos) << c.name << ": lost " << line;
        }
    }
}

TEST(HostileSettings, FilesThatCannotBeWrittenStayWholeAndTheDefaultsServe) {
    TempDir dir;
    const std::string ini = settingsFilePath(dir.path());

    // A folder in the file's place.
    fs::create_directory(ini);
    Settings a;
    a.LoadSettings(dir.path());
    EXPECT_EQ(a.values(), (SettingsValues{true, 6, 12, true, true}));
    fs::remove(ini);

    // A read-only file: read, never written.
    const std::string pinned = "[Settings]\r\nAltHeadlines=3\r\n";
    writeFile(ini, pinned);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Settings b;
    b.LoadSettings(dir.path());
    EXPECT_EQ(b.values(), (SettingsValues{true, 3, 12, true, true}));
    b.save(dir.path());
    EXPECT_EQ(readFile(ini), pinned);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "settings.ini") << "no temporary file left";
    }
}

const std::string kSmallFeed = "<item>\n<title>A</title>\n";
const std::string kLargeFeed(200000, 'x');
const std::string kSettingsVersions[] = {
    "[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\nTopStoryHold=12\r\nMoveable=True\r\n"
    "BreakingNewsSFX=True\r\n",
    "[Settings]\r\nStartup=True\r\nAltHeadlines=7\r\nTopStoryHold=12\r\nMoveable=True\r\n"
    "BreakingNewsSFX=True\r\n",
};

// The writers that the tests below kill: each writes one version of its file after the
// other, at `path`, until it is killed.
void writeFeedCopies(const std::string& path) {
    for (int i = 0;; ++i) {
        CreateNewTextFile(i % 2 ? kLargeFeed : kSmallFeed, path);
        if (i == 0) {
            test::childTaskStarted();
        }
    }
}

void writeSettings(const std::string& path) {
    for (int i = 0;; ++i) {
        writePrivateProfileString("Settings", "AltHeadlines", i % 2 ? "7" : "6", path);
        if (i == 0) {
            test::childTaskStarted();
        }
    }
}

[[maybe_unused]] const bool kWritersRegistered =
    test::registerChildTask("write-feed-copies", writeFeedCopies) &&
    test::registerChildTask("write-settings", writeSettings);

/// Runs the writer `task` in a child process that is killed at a random moment once it is
/// under way, again and again: the file is always one of the versions written, whole.
void killWhileWriting(const std::string& task, const std::vector<std::string>& versions,
                      const std::string& path) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 200; ++round) {
        test::ChildProcess child(task, path);
        ASSERT_TRUE(child.waitUntilStarted()) << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        child.kill();
        const std::string now = readFile(path);
        ASSERT_TRUE(std::find(versions.begin(), versions.end(), now) != versions.end())
            << "round " << round << ": a file of " << now.size() << " bytes";
    }
    // What the killed writes left behind goes at the next start, and only that.
    const fs::path file = nativePath(path);
    removeLeftoverTemporaries(*programPath(file.parent_path()), {*programPath(file.filename())},
                              fs::file_time_type::clock::now());
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path(), file) << "left behind";
    }
}

TEST(KilledWhileWriting, TheFeedCopyIsAlwaysWhole) {
    TempDir dir;
    const std::string path = dir.file("news.txt");
    ASSERT_TRUE(CreateNewTextFile(kSmallFeed, path));
    killWhileWriting("write-feed-copies", {crlfText(kSmallFeed), crlfText(kLargeFeed)}, path);
}

TEST(KilledWhileWriting, TheSettingsFileIsAlwaysWhole) {
    TempDir dir;
    Settings settings;
    settings.LoadSettings(dir.path());
    killWhileWriting("write-settings", {std::begin(kSettingsVersions), std::end(kSettingsVersions)},
                     settingsFilePath(dir.path()));
}

#ifndef _WIN32

/// How many files other than `keep` are in `folder`: temporary copies left behind.
int othersIn(const std::string& folder, const std::string& keep) {
    int others = 0;
    for (const auto& entry : fs::directory_iterator(nativePath(folder))) {
        others += entry.path().filename() != keep;
    }
    return others;
}

using FileWrite = bool (*)(const std::string& folder, const SettingsValues& values);

/// Runs `write` with the process's file-size limit set to `limit` bytes; its result.
bool writeUnderLimit(rlim_t limit, FileWrite write, const std::string& folder,
                     const SettingsValues& values) {
    const rlimit fileSize{limit, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    return write(folder, values);
}

// A full disk as a process meets it when its file-size limit (RLIMIT_FSIZE) is below the
// file's new size: the write stops short. The system then sends SIGXFSZ, whose default is to
// end the process; the ticker must see a failed write instead, as on a full disk.
TEST(FullDisk, AWritePastTheFileSizeLimitFailsAndTheOldFileStaysWhole) {
    const SettingsValues changed{false, 3, 9, false, false};
    const struct {
        const char* name;
        std::string file;
        std::string old;
        rlim_t limit; ///< bytes the process may write to one file
        FileWrite write;
        std::string wanted; ///< the file once the limit is gone and the write comes again
    } cases[] = {
        {"the feed copy", "news.txt", crlfText(kSmallFeed), 1000,
         [](const std::string& folder, const SettingsValues&) {
             return CreateNewTextFile(kLargeFeed, folder + "/news.txt");
         },
         crlfText(kLargeFeed)},
        {"the settings", "settings.ini", kSettingsVersions[0], 16,
         [](const std::string& folder, const SettingsValues& values) {
             Settings settings;
             settings.assign(values);
             settings.save(folder);
             return readFile(settingsFilePath(folder)) != kSettingsVersions[0];
         },
         "[Settings]\r\nStartup=False\r\nAltHeadlines=3\r\nTopStoryHold=9\r\n"
         "Moveable=False\r\nBreakingNewsSFX=False\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file(c.file);
        writeFile(path, c.old);
        EXPECT_EXIT(std::_Exit(writeUnderLimit(c.limit, c.write, dir.path(), changed) ? 1 : 0),
                    testing::ExitedWithCode(0), "")
            << c.name << ": the write must fail, and the program live on";
        EXPECT_EQ(readFile(path), c.old) << c.name;
        EXPECT_EQ(othersIn(dir.path(), c.file), 0) << c.name << ": a temporary copy left behind";

        // Room again: the next write succeeds.
        c.write(dir.path(), changed);
        EXPECT_EQ(readFile(path), c.wanted) << c.name;
    }
}

#endif

} // namespace
} // namespace ticker
