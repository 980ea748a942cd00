#include "platform/qt/xdg_shell.h"

#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::ScopedEnv;
using test::TempDir;

/// xdg-open with a recording browser. Outside a known desktop and without a display,
/// xdg-open hands a web address to the programs named in BROWSER; X-Generic stops it from
/// probing for a desktop (which could pick a real browser on a developer's machine).
class XdgShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The browser records its argument, then stays open until the test lets it go.
        test::writeFile(browserPath, "#!/bin/sh\n"
                                     "printf '%s' \"$1\" > '" +
                                         dir.file("url.part") + "'\nmv '" + dir.file("url.part") +
                                         "' '" + urlPath +
                                         "'\n"
                                         "i=0\n"
                                         "while [ ! -e '" +
                                         releasePath +
                                         "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                         "touch '" +
                                         donePath + "'\n");
        std::filesystem::permissions(browserPath, std::filesystem::perms::owner_all);
    }

    /// The address the browser received, once it has.
    std::string awaitUrl() {
        test::waitUntil([&] { return std::filesystem::exists(urlPath); }, 10s);
        return readFile(urlPath);
    }

    TempDir dir;
    const std::string browserPath = dir.file("browser");
    const std::string urlPath = dir.file("url");
    const std::string releasePath = dir.file("release");
    const std::string donePath = dir.file("done");
    ScopedEnv browser{"BROWSER", browserPath};
    ScopedEnv desktop{"XDG_CURRENT_DESKTOP", "X-Generic"};
    ScopedEnv display{"DISPLAY", std::nullopt};
    ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
    XdgShell shell;
};

TEST_F(XdgShellTest, HandsTheAddressToTheBrowserWithoutWaitingForIt) {
    shell.open("http://127.0.0.1:8080/news/story.php?id=7");
    EXPECT_EQ(awaitUrl(), "http://127.0.0.1:8080/news/story.php?id=7");
    EXPECT_FALSE(std::filesystem::exists(donePath)) << "the browser is still open";
    test::writeFile(releasePath, "");
    EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(donePath); }, 10s));
}

TEST_F(XdgShellTest, TheAddressArrivesAsOneArgumentWhateverItHolds) {
    test::writeFile(releasePath, "");
    struct Case {
        std::string target;
        std::string received;
    };
    const Case cases[] = {
        // What an address may not hold goes escaped, as on Windows; the rest is the
        // address's own, and no shell reads it.
        {"http://example.invalid/a b;c&d|e$(touch pwned)`id`'\"<>*?",
         "http://example.invalid/a%20b;c&d%7Ce$(touch%20pwned)%60id%60'%22%3C%3E*?"},
        {"https://example.invalid/caf\xc3\xa9", "https://example.invalid/caf\xc3\xa9"},
        // Bytes that are not UTF-8, as a single-byte code page has them, go percent-encoded.
        {"http://example.invalid/caf\xe9?q=%41", "http://example.invalid/caf%E9?q=%41"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(urlPath);
        std::filesystem::remove(donePath);
        shell.open(c.target);
        EXPECT_EQ(awaitUrl(), c.received) << c.target;
        EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(donePath); }, 10s))
            << c.target;
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

} // namespace
} // namespace ticker
