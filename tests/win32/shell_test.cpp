#include "platform/win32/win32_shell.h"

#include "platform/native_path.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ticker {
namespace {

using namespace std::chrono_literals;

TEST(Win32Shell, AddressesReachTheShellWithNothingLostOrReplaced) {
    struct Case {
        const char* what;
        std::string target;
        std::wstring handed;
    };
    const Case cases[] = {
        {"a plain address", "http://news.vornic.example/story?id=7&x=%20",
         L"http://news.vornic.example/story?id=7&x=%20"},
        {"UTF-8",
         "https://nachrichten.example/gr\xc3\xbc\xc3\x9f"
         "e",
         L"https://nachrichten.example/gr\u00fc\u00dfe"},
        {"a byte of another encoding", "http://n.example/caf\xe9", L"http://n.example/caf%E9"},
        {"a cut-off UTF-8 character", "http://n.example/\xe2\x82", L"http://n.example/%E2%82"},
        {"control characters", std::string("http://n.example/a\nb\0c\x7f", 23),
         L"http://n.example/a%0Ab%00c%7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32Shell::shellTarget(c.target), c.handed) << c.what;
    }
}

TEST(Win32Shell, OpensTheTargetWithoutWaitingForTheProgramItStarts) {
    // A batch file the shell opens by running it: it waits for a file this test makes only
    // after `open` has returned, then leaves a file of its own.
    test::TempDir dir;
    test::writeFile(dir.file("wait.cmd"), "@echo off\r\n"
                                          ":wait\r\n"
                                          "if not exist \"" +
                                              dir.path() +
                                              "\\go\" goto wait\r\n"
                                              "echo opened> \"" +
                                              dir.path() + "\\done\"\r\n");
    Win32Shell().open(dir.file("wait.cmd"));
    test::writeFile(dir.file("go"), "");
    EXPECT_TRUE(
        test::waitUntil([&] { return test::readFile(dir.file("done")) == "opened\r\n"; }, 20s));
}

} // namespace
} // namespace ticker
