/*
 * Tests the file helpers in a temporary folder. CreateNewTextFile writes text as CR LF lines, and
 * replaceFileAtomically replaces a file while leaving no temporary copies behind. FExists tells
 * files from folders, and removeLeftoverTemporaries deletes older temporaries of named files, each
 * named as the file, a dot and six characters. On Windows a reader holding the file makes the
 * replacement wait or fail; elsewhere the reader keeps the old contents. Other tests cover
 * non-ASCII folder names, symbolic links and read-only targets.
 */
#include "platform/atomic_file.h"
#include "platform/file_helpers.h"
#include "platform/native_path.h"
#include "platform/profile_strings.h"

#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;

/// How many temporary files of a replacement of `name` are in `dir`.
int temporaries(const TempDir& dir, const std::string& name) {
    // Counts entries named as `name`, a dot and six more characters, which gives a length of
    // name.size() + 7.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(nativePath(dir.path()))) {
        // An entry that programPath cannot name yields no value and is not counted.
        const auto entryName = programPath(entry.path().filename());
        count += entryName && entryName->size() == name.size() + 7 &&
                 entryName->compare(0, name.size() + 1, name + ".") == 0;
    }
    return count;
}

TEST(CreateNewTextFile, WritesCrLfLinesWithTheEmptyLastPiece) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Each \n ends a CR LF line, and the empty piece after the last one is written as a line too,
    // so a\nb\n gets three line ends. A lone CR is dropped, empty text makes an empty file, and a
    // NUL byte is kept.
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
        {"a\rb", "ab\r\n"},
        {"", ""},
        {"one line", "one line\r\n"},
        {std::string("nul\0byte", 8), std::string("nul\0byte\r\n", 10)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(CreateNewTextFile(c.text, dir.file("news.txt")));
        EXPECT_EQ(readFile(dir.file("news.txt")), c.bytes) << "text: " << c.text;
    }
}

TEST(CreateNewTextFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    ASSERT_TRUE(CreateNewTextFile(std::string(10000, 'x'), dir.file("news.txt")));
    // A short text written after 10000 bytes must leave nothing of the old file past its end, and
    // no temporary beside it.
    ASSERT_TRUE(CreateNewTextFile("short", dir.file("news.txt")));
    EXPECT_EQ(readFile(dir.file("news.txt")), "short\r\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(CreateNewTextFile, FailsWithoutTouchingAFolderInTheWay) {
    TempDir dir;
    // A folder with the file's name makes the write fail. It must remain a folder, and FExists
    // does not count it as a file.
    std::filesystem::create_directory(dir.file("news.txt"));
    EXPECT_FALSE(CreateNewTextFile("text", dir.file("news.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("news.txt")));
    EXPECT_FALSE(FExists(dir.file("news.txt")));
}

TEST(FExists, TellsFilesFromFoldersAndNothing) {
    TempDir dir;
    test::writeFile(dir.file("a"), "x");
    EXPECT_TRUE(FExists(dir.file("a")));
    EXPECT_FALSE(FExists(dir.file("missing")));
    EXPECT_FALSE(FExists(dir.path()));
}

#ifdef _WIN32

/// True when a temporary file of a replacement of `name` is in `dir`, written and closed:
/// the replacement has come to the rename.
bool temporaryWritten(const TempDir& dir, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(nativePath(dir.path()))) {
        const auto entryName = programPath(entry.path().filename());
        if (!entryName || entryName->size() != name.size() + 7 ||
            entryName->compare(0, name.size() + 1, name + ".") != 0) {
            continue;
        }
        // The writer shares its handle with nobody; this one does not stand in the rename's way.
        const HANDLE file = ::CreateFileW(entry.path().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Opening succeeds only once the writer has closed its handle, so success means the
        // temporary is fully written and the rename is next.
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return true;
        }
    }
    return false;
}

TEST(ReplaceFileAtomically, WaitsForAReaderThatHoldsTheFileUntilItLetsGo) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    test::writeFile(path, "old");
    // HeldReader keeps the file open, so the rename has to wait. The closer thread lets go only
    // once a written temporary shows the replacement reached that point, waiting at most ten
    // seconds.
    test::HeldReader reader(path);
    // The reader lets go once the replacement has found the file held.
    std::thread closer([&] {
        test::waitUntil([&] { return temporaryWritten(dir, "settings.ini"); }, 10s);
        reader.close();
    });
    EXPECT_TRUE(replaceFileAtomically(path, "new"));
    closer.join();
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(temporaries(dir, "settings.ini"), 0);
}

TEST(ReplaceFileAtomically, GivesUpOnAReaderThatNeverLetsGoAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    test::writeFile(path, "old");
    test::HeldReader reader(path);
    // With the reader never closing, the replacement fails, the reader still sees the old bytes
    // and no temporary remains.
    EXPECT_FALSE(replaceFileAtomically(path, "new"));
    EXPECT_EQ(reader.readAll(), "old");
    reader.close();
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(temporaries(dir, "settings.ini"), 0);
}

#else

TEST(ReplaceFileAtomically, AReaderHoldingTheFileKeepsReadingTheOldOne) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    test::writeFile(path, "old");
    test::HeldReader reader(path);
    // Here the rename goes through while the file is open. The reader's handle still reads the old
    // contents, while the name now gives the new ones.
    EXPECT_TRUE(replaceFileAtomically(path, "new"));
    EXPECT_EQ(reader.readAll(), "old");
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(temporaries(dir, "settings.ini"), 0);
}

#endif

/// The C runtime's character type set to `name` for a while (where there is one).
class CharacterType {
  public:
    // The string setlocale returns may be overwritten by its next call, so the old name is copied
    // into before_ before the change. The destructor puts it back.
    explicit CharacterType(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
        std::setlocale(LC_CTYPE, name);
    }
    ~CharacterType() { std::setlocale(LC_CTYPE, before_.c_str()); }

  private:
    std::string before_;
};

TEST(ProgramFiles, LiveInAFolderWhoseNameGoesBeyondAscii) {
    namespace fs = std::filesystem;
    // The user's formats may be of another language than the system's code page: the C
    // runtime's character type then converts by another code page than the system's.
    const CharacterType russianFormats("Russian_Russia.1251");
    TempDir dir;
    const fs::path folder = nativePath(dir.path()) / fs::path(u8"Nachrichten \u20ac caf\u00e9");
    fs::create_directory(folder);
    // The name as the program is given it: in the system code page on Windows, the file
    // system's UTF-8 bytes on POSIX.
    const std::optional<std::string> programFolder = programPath(folder);
    // A name the system code page cannot hold gives no program path, and then nothing here can be
    // tested.
    if (!programFolder) {
        GTEST_SKIP() << "the system code page has no euro sign or accented letter";
    }

    const std::string news = programFile(*programFolder, "news.txt");
    ASSERT_TRUE(CreateNewTextFile("story", news));
    EXPECT_TRUE(FExists(news));
    std::string bytes;
    EXPECT_TRUE(readWholeFile(news, bytes));
    EXPECT_EQ(bytes, "story\r\n");
    // Opens by the native path to prove that the program's name led to the folder with the
    // non-ASCII name.
    std::ifstream written(folder / "news.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "story\r\n")
        << "the file is in the folder the name means";

    const std::string ini = programFile(*programFolder, "settings.ini");
    EXPECT_TRUE(writePrivateProfileString("Settings", "AltHeadlines", "9", ini));
    EXPECT_TRUE(writePrivateProfileString("Settings", "TopStoryHold", "4", ini));
    EXPECT_EQ(getPrivateProfileString("Settings", "AltHeadlines", "", 256, ini), "9");
    EXPECT_TRUE(fs::is_regular_file(folder / "settings.ini"));

    // A temporary with six letters and digits after the name, made an hour old, is removed and
    // counted. news.txt itself stays.
    std::ofstream(folder / "news.txt.Ab12Cd") << "cut short";
    fs::last_write_time(folder / "news.txt.Ab12Cd", fs::file_time_type::clock::now() - 1h);
    EXPECT_EQ(
        removeLeftoverTemporaries(*programFolder, {"news.txt"}, fs::file_time_type::clock::now()),
        1);
    EXPECT_FALSE(fs::exists(folder / "news.txt.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / "news.txt"));
}

TEST(ReplaceFileAtomically, WritesThroughASymbolicLinkAndKeepsTheLink) {
    namespace fs = std::filesystem;
    // Skips where symbolic links cannot be made in a temporary folder, giving the reason returned.
    if (const auto reason = test::noSymbolicLinks(TempDir().path())) {
        GTEST_SKIP() << *reason;
    }
    const struct {
        const char* name;
        std::string link;   ///< what the link says
        std::string target; ///< the file that must receive the bytes, in the folder
    } cases[] = {
        {"a relative link", "real/settings.ini", "real/settings.ini"},
        {"an absolute link", "", "real/settings.ini"},
        {"a link to a link", "chain", "real/settings.ini"},
        {"a dangling link", "real/new.ini", "real/new.ini"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directory(dir.file("real"));
        test::writeFile(dir.file("real/settings.ini"), "old");
        fs::create_symlink("real/settings.ini", dir.file("chain"));
        // An empty link text stands for an absolute link to the target. chain is itself a link to
        // real/settings.ini.
        fs::create_symlink(c.link.empty() ? dir.file(c.target) : c.link, dir.file("settings.ini"));

        ASSERT_TRUE(replaceFileAtomically(dir.file("settings.ini"), "new")) << c.name;
        // The bytes reach the file at the end of the chain of links, even a missing one, while
        // settings.ini itself stays a link.
        EXPECT_TRUE(fs::is_symlink(dir.file("settings.ini"))) << c.name;
        EXPECT_EQ(test::readFile(dir.file(c.target)), "new") << c.name;
        EXPECT_EQ(test::readFile(dir.file("settings.ini")), "new") << c.name;
    }
}

TEST(ReplaceFileAtomically, LeavesAReadOnlyTargetOfALinkAlone) {
    TempDir dir;
    if (const auto reason = test::noSymbolicLinks(dir.path())) {
        GTEST_SKIP() << *reason;
    }
    test::writeFile(dir.file("real.ini"), "old");
    std::filesystem::permissions(dir.file("real.ini"), std::filesystem::perms::owner_read);
    std::filesystem::create_symlink("real.ini", dir.file("settings.ini"));
    // A read-only file behind the link makes the replacement fail, leaving its contents and the
    // link as they were.
    EXPECT_FALSE(replaceFileAtomically(dir.file("settings.ini"), "new"));
    EXPECT_EQ(test::readFile(dir.file("real.ini")), "old");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("settings.ini")));
}

TEST(RemoveLeftoverTemporaries, TakesOnlyOlderCopiesOfTheNamedFiles) {
    namespace fs = std::filesystem;
    TempDir dir;
    // A folder named as a temporary file, written before the start.
    fs::create_directory(dir.file("settings.ini.Folder"));
    // Each file's time is set an hour before or after this moment, so the outcome does not depend
    // on the clock while the test runs.
    const auto start = fs::file_time_type::clock::now() + std::chrono::minutes(1);
    const struct {
        const char* file;
        bool old;
        bool removed;
    } cases[] = {
        {"settings.ini.Ab12Cd", true, true},   {"news.txt.XXXXXX", true, true},
        {"settings.ini", true, false},         // the file itself
        {"settings.ini.Ab12C", true, false},   // five letters
        {"settings.ini.Ab12Cde", true, false}, // seven
        {"settings.ini.Ab-2Cd", true, false},  // not a letter or digit
        {"notes.txt.Ab12Cd", true, false},     // another file's
        {"news.txt.Zz99zz", false, false},     // written after the start
    };
    for (const auto& c : cases) {
        test::writeFile(dir.file(c.file), "x");
        fs::last_write_time(dir.file(c.file),
                            start + (c.old ? -std::chrono::hours(1) : std::chrono::hours(1)));
    }

    // Two are removed: only regular files named settings.ini or news.txt, then a dot and exactly
    // six letters or digits, written before start. A folder with such a name is left.
    EXPECT_EQ(removeLeftoverTemporaries(dir.path(), {"settings.ini", "news.txt"}, start), 2);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir.file(c.file)), !c.removed) << c.file;
    }
    EXPECT_TRUE(fs::is_directory(dir.file("settings.ini.Folder")));
}

} // namespace
} // namespace ticker
