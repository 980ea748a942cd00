#include "app/file_helpers.h"

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::readFile;
using test::TempDir;

TEST(CreateNewTextFile, WritesCrLfLinesWithTheEmptyLastPiece) {
    struct Case {
        std::string text;
        std::string bytes;
    };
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

} // namespace
} // namespace ticker
