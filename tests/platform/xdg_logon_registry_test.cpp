/*
 * Tests XdgLogonRegistry, which offers registry-style calls (createKey, setValue, deleteValue,
 * closeKey) returning 0 or an errno value. Each value is kept as a desktop entry file named after
 * the value, in an autostart folder under XDG_CONFIG_HOME, or under HOME/.config when that
 * variable is unset or relative. The fixture points XDG_CONFIG_HOME at a fresh temporary folder,
 * and createKey is called before any setValue. The tests check the written text and file mode, how
 * the Exec value quotes the path, a real launch of an entry through gio, errno results for bad
 * names, paths and blocked folders, and the fallback folder.
 */
#include "platform/qt/xdg_logon_registry.h"

#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// The POSIX process environment is passed on, so gio runs with the variables this test has set.
extern char** environ;

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::ScopedEnv;
using test::TempDir;

// This is the expected file text, in which only the Exec value varies. Whole files are compared,
// so any change to the entry the registry writes must be mirrored here.
std::string entryText(const std::string& exec) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vornic Desktop Ticker\n"
           "Comment=The latest news headlines in a bar on the desktop\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=vornic-ticker\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Counts every entry in the folder, subfolders too. It shows that no temporary file or rejected
// entry was left behind.
int filesIn(const std::string& folder) {
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
    }
    return files;
}

class XdgLogonRegistryTest : public ::testing::Test {
  protected:
    std::string autostart() const { return dir.file("config/autostart"); }
    std::string entry(const std::string& name) const {
        return autostart() + "/" + name + ".desktop";
    }

    TempDir dir;
    // Member order matters. dir exists before its path is used here, and the registry is built
    // after the variable is set and destroyed before the variable is restored.
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    XdgLogonRegistry registry;
};

TEST_F(XdgLogonRegistryTest, EnablingWritesOneEntryWithTheQuotedPathReplacingAnEarlierOne) {
    ASSERT_EQ(registry.createKey(), 0);
    ASSERT_EQ(registry.setValue("vornic-ticker", "/opt/old place/vornic-ticker"), 0);
    // A second setValue with the same name replaces the file, so only the newer path remains.
    ASSERT_EQ(registry.setValue("vornic-ticker", "/home/ann/My Apps/vornic-ticker"), 0);
    EXPECT_EQ(registry.closeKey(), 0);

    EXPECT_EQ(readFile(entry("vornic-ticker")), entryText("\"/home/ann/My Apps/vornic-ticker\""));
    EXPECT_EQ(filesIn(autostart()), 1) << "no temporary file is left behind";
    struct stat info {};
    ASSERT_EQ(::stat(entry("vornic-ticker").c_str(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, read for everyone else.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(XdgLogonRegistry, TheExecValueQuotesAndEscapesThePathAsDesktopEntriesRequire) {
    struct Case {
        std::string path;
        std::string exec;
    };
    const Case cases[] = {
        {"/usr/bin/vornic-ticker", R"("/usr/bin/vornic-ticker")"},
        {"/opt/My Apps/ticker", R"("/opt/My Apps/ticker")"},
        {R"(/opt/say "hi"/ticker)", R"("/opt/say \\"hi\\"/ticker")"},
        {"/opt/$HOME/ticker", R"("/opt/\\$HOME/ticker")"},
        {R"(/opt/back\slash/ticker)", R"("/opt/back\\\\slash/ticker")"},
        {"/opt/`date`/ticker", R"("/opt/\\`date\\`/ticker")"},
        {"/opt/100%/ticker", R"("/opt/100%%/ticker")"},
        {"/opt/it's/ticker", R"("/opt/it's/ticker")"},
        {"/opt/caf\xc3\xa9/ticker", "\"/opt/caf\xc3\xa9/ticker\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgLogonRegistry::execValue(c.path), c.exec) << c.path;
    }
}

TEST_F(XdgLogonRegistryTest, TheEntryStartsAProgramWhosePathHoldsQuotesDollarsAndBackslashes) {
    // A desktop-entry launcher reads the entry as a session does at log-on.
    const std::string folder = dir.file(R"(My "odd" $HOME \dir`x` it's)");
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/vornic ticker";
    const std::string marker = dir.file("started");
    // The script writes $0, the path it was started by, into the marker file. An equal path proves
    // the launcher undid the Exec quoting exactly.
    test::writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    ASSERT_EQ(registry.createKey(), 0);
    ASSERT_EQ(registry.setValue("vornic-ticker", program), 0);
    const std::string entryPath = entry("vornic-ticker");
    char* const argv[] = {const_cast<char*>("gio"), const_cast<char*>("launch"),
                          const_cast<char*>(entryPath.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawnp looks gio up on PATH and returns non-zero if it cannot start it.
    ASSERT_EQ(posix_spawnp(&pid, "gio", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "gio launch failed";
    // The launched program may run after gio exits, so the marker is polled for up to 10 seconds.
    ASSERT_TRUE(test::waitUntil([&] { return !readFile(marker).empty(); }, 10s));
    EXPECT_EQ(readFile(marker), program);
}

TEST_F(XdgLogonRegistryTest, DisablingRemovesTheEntryAndAMissingEntryIsENOENT) {
    ASSERT_EQ(registry.createKey(), 0);
    ASSERT_EQ(registry.setValue("vornic-ticker", "/usr/bin/vornic-ticker"), 0);
    ASSERT_EQ(registry.setValue("other-program", "/usr/bin/other-program"), 0);
    EXPECT_EQ(registry.deleteValue("vornic-ticker"), 0);
    EXPECT_FALSE(std::filesystem::exists(entry("vornic-ticker")));
    // A second delete of the same name gives ENOENT, and the other program's entry is left alone.
    EXPECT_EQ(registry.deleteValue("vornic-ticker"), ENOENT);
    EXPECT_TRUE(std::filesystem::exists(entry("other-program")));
}

TEST_F(XdgLogonRegistryTest, AFileInTheWayOfTheFolderGivesItsErrno) {
    // Two cases: the config folder itself is a file, or config/autostart is a file. remove_all
    // resets the tree between them.
    for (const std::string& inTheWay : {dir.file("config"), autostart()}) {
        std::filesystem::remove_all(dir.file("config"));
        std::filesystem::create_directories(std::filesystem::path(inTheWay).parent_path());
        test::writeFile(inTheWay, "not a folder");
        EXPECT_EQ(registry.createKey(), ENOTDIR) << inTheWay;
        EXPECT_EQ(registry.setValue("vornic-ticker", "/usr/bin/vornic-ticker"), ENOTDIR);
        // The file in the way keeps its content, so the registry neither replaced nor removed it.
        EXPECT_EQ(readFile(inTheWay), "not a folder");
    }
}

TEST_F(XdgLogonRegistryTest, RefusesNamesAndPathsThatCannotMakeAnEntry) {
    ASSERT_EQ(registry.createKey(), 0);
    struct Case {
        std::string name;
        std::string path;
        int code;
    };
    // Names that are empty, are "..", reach outside the folder or hold a NUL give EINVAL, and the
    // explicit lengths keep the embedded NULs in the strings. Paths that are empty, relative, or
    // hold a newline or NUL also give EINVAL. The byte sequences that are not valid UTF-8 give
    // EILSEQ.
    const Case cases[] = {
        {"", "/usr/bin/t", EINVAL},
        {"..", "/usr/bin/t", EINVAL},
        {"../escape", "/usr/bin/t", EINVAL},
        {std::string("t\0x", 3), "/usr/bin/t", EINVAL},
        {"t", "", EINVAL},
        {"t", "relative/t", EINVAL},
        {"t", "/usr/bin/t\nExec=/bin/false", EINVAL},
        {"t", std::string("/usr/bin/t\0x", 12), EINVAL},
        {"t", "/opt/caf\xe9/t", EILSEQ},
        {"t", "/opt/\xc0\xaf/t", EILSEQ},
        {"t", "/opt/\xed\xa0\x80/t", EILSEQ},
        {"t", "/opt/\xe2\x82", EILSEQ},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.setValue(c.name, c.path), c.code) << c.name << " " << c.path;
    }
    // deleteValue checks the name as setValue does, so it cannot remove a file outside the folder.
    EXPECT_EQ(registry.deleteValue("../escape"), EINVAL);
    EXPECT_EQ(filesIn(autostart()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("config/escape.desktop")));

    EXPECT_EQ(registry.setValue("t", "/opt/Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb0/t"), 0)
        << "any UTF-8 text is fine";
}

TEST(XdgLogonRegistry, WithoutAnAbsoluteConfigFolderTheHomeFolderServes) {
    TempDir home;
    ScopedEnv homeVariable("HOME", home.path());
    // An unset variable and a relative one both fall back to HOME/.config/autostart.
    for (const std::optional<std::string>& config :
         {std::optional<std::string>(), std::optional<std::string>("relative/config")}) {
        ScopedEnv configVariable("XDG_CONFIG_HOME", config);
        EXPECT_EQ(XdgLogonRegistry::autostartFolder(), home.file(".config/autostart"));
    }
    XdgLogonRegistry registry;
    // createKey makes the fallback folder when it does not exist yet.
    ASSERT_EQ(registry.createKey(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home.file(".config/autostart")));
}

} // namespace
} // namespace ticker
