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
        // A web address is escaped by the rule both platforms share: no quotation mark ends
        // the browser's quoted argument, no space splits it, no `|`, `^` or lone `%` stands.
        {"a quotation mark and spaces", "http://n.example/a\" --new-window \"file:///c:/x",
         L"http://n.example/a%22%20--new-window%20%22file:///c:/x"},
        {"what a command interpreter reads", "HTTPS://n.example/a|b^c?d=1&e=%PATH%",
         L"HTTPS://n.example/a%7Cb%5Ec?d=1&e=%25PATH%25"},
        // A document is no address: its spaces and backslashes are its own.
        {"a document", "C:\\Users\\Jo Doe\\story \"1\".html",
         L"C:\\Users\\Jo Doe\\story \"1\".html"},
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
