/*
 * Tests the Qt application services against the real system, with copies of this test executable
 * standing in for other running copies of the program. Covered here are the single-instance lock
 * in a runtime folder, ending the process, the answers about program and user folders, the
 * installed-copy check, the current directory, resource loading and screen geometry. The lock
 * tests depend on order: a copy started with --hold-lock must report "locked" before this process
 * asks about a previous instance. LockHolder and ScopedEnv each undo their effect when they leave
 * scope, so each test leaves no child process or changed variable behind.
 */
#include "platform/qt/qt_app_services.h"

#include "tests/qt/qt_test_support.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ticker {
namespace {

using test::TempDir;

/// A copy of this executable holding the program's lock in `folder`.
class LockHolder {
  public:
    // Starts this same executable with --hold-lock and the folder, so the lock is held by a
    // separate process, just as another running copy of the program would hold it.
    explicit LockHolder(const std::string& folder) {
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--hold-lock", QString::fromStdString(folder)});
    }
    // Closes the child's standard input, then waits at most 5000 ms, so the destructor returns
    // even if the child never ends.
    ~LockHolder() {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }
    /// What the copy said about the lock: "locked" or "refused".
    std::string answer() {
        // canReadLine is checked first because waitForReadyRead only wakes for new data, and a
        // line already buffered would make it wait the full 10 seconds. On a timeout it returns
        // "no answer", which fails the caller's comparison rather than hanging the test.
        if (!process_.canReadLine() && !process_.waitForReadyRead(10000)) {
            return "no answer";
        }
        return process_.readLine().trimmed().toStdString();
    }
    // The child is given no chance to clean up, which is how the first lock test gets a lock file
    // left behind.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }

  private:
    QProcess process_;
};

// The held lock is the only sign of another copy. A killed copy's leftover file is ignored, and
// once that copy is gone this process can take the lock itself.
TEST(QtAppServicesLock, ACopyRunningElsewhereIsAPreviousInstanceUntilItIsKilled) {
    TempDir runtime;
    LockHolder other(runtime.path());
    ASSERT_EQ(other.answer(), "locked");

    QtAppServices services(runtime.path());
    EXPECT_TRUE(services.previousInstance());
    EXPECT_TRUE(services.previousInstance()) << "asking again changes nothing";

    // A killed copy leaves its lock file behind; it does not keep the program out.
    other.kill();
    // The file is still there after the kill, yet the answer turns false, so previousInstance
    // judges by whether the lock is held, not by whether the file exists.
    ASSERT_TRUE(std::filesystem::exists(services.lockPath()));
    EXPECT_FALSE(services.previousInstance());

    // A new copy is now refused, so the call that found no previous instance left this process
    // holding the lock.
    LockHolder later(runtime.path());
    EXPECT_EQ(later.answer(), "refused");
}

TEST(QtAppServicesLock, TheFirstCopyClaimsTheProgramAndGivesItBackWhenItGoes) {
    TempDir runtime;
    {
        QtAppServices first(runtime.path());
        EXPECT_FALSE(first.previousInstance());
        EXPECT_FALSE(first.previousInstance()) << "the holder is not its own previous instance";
        // The lock file is named after the executable, ticker_qt_tests, with .lock added, inside
        // the given folder.
        EXPECT_EQ(first.lockPath(), runtime.path() + "/ticker_qt_tests.lock");
        // A second object in the same process still sees the first one's lock.
        QtAppServices second(runtime.path());
        EXPECT_TRUE(second.previousInstance());
    }
    QtAppServices third(runtime.path());
    EXPECT_FALSE(third.previousInstance());
}

// A folder that cannot hold a lock file counts as no previous instance, so startup is never
// blocked.
TEST(QtAppServicesLock, WithoutAFolderForTheLockTheProgramRuns) {
    QtAppServices services("/nonexistent/folder");
    EXPECT_FALSE(services.previousInstance());
}

// The end-process path runs in a child so that this test run goes on. Text written through both a
// C stream and a C++ stream must arrive, and the exit code must be 0.
TEST(QtAppServices, EndingTheProcessFlushesItsOutputAndExitsAtOnce) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {"--end-process"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "c-stream c++-stream");
}

TEST(ProgramFolder, TheSystemsAnswerAboutAFolder) {
    TempDir dir;
    std::ofstream(dir.file("a-file")) << "x";
    struct Case {
        const char* name;
        std::string folder;
        bool writable;
    };
    // The missing folder counts as writable because it could be made. A path under a regular file
    // cannot be made.
    const Case cases[] = {
        {"a folder the user can write", dir.path(), true},
        {"a missing folder that can be made", dir.file("share/vornic-ticker"), true},
        {"a folder under a file cannot be made", dir.file("a-file/vornic-ticker"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderAnswer answer = folderAnswer(c.folder);
        // The first two fields each hold the folder as given, the third holds no value, and the
        // fourth holds the expected writability.
        EXPECT_EQ(answer, (FolderAnswer{c.folder, c.folder, std::nullopt, c.writable}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("share"))) << "asking makes nothing";
    // Empty input gives a default-constructed answer.
    EXPECT_EQ(folderAnswer(""), FolderAnswer{});
}

TEST(ProgramFolder, AnInstalledCopyIsTheBinFolderOfAnInstallationWithTheMenuEntry) {
    TempDir dir;
    const auto make = [&](const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        std::ofstream(dir.file(path)) << "[Desktop Entry]\n";
    };
    make("usr/share/applications/vornic-ticker.desktop");
    make("opt/ticker/share/applications/vornic-ticker.desktop");
    std::filesystem::create_directories(dir.file("usr/bin"));
    std::filesystem::create_directories(dir.file("opt/ticker/program"));
    std::filesystem::create_directories(dir.file("unpacked/bin"));
    struct Case {
        const char* name;
        std::string exeFolder;
        bool installed;
    };
    // Only a folder named bin whose sibling share/applications holds vornic-ticker.desktop counts.
    // opt/ticker has the entry but its folder is named program, and unpacked/bin has no entry
    // beside it.
    const Case cases[] = {
        {"the package's or cmake --install's bin folder", dir.file("usr/bin"), true},
        {"a bin folder without the menu entry beside it", dir.file("unpacked/bin"), false},
        {"a folder of another name", dir.file("opt/ticker/program"), false},
        {"a build folder", dir.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isInstalledCopy(c.exeFolder), c.installed);
        // programFolderFacts must reach the same verdict as isInstalledCopy.
        EXPECT_EQ(programFolderFacts(c.exeFolder).installed, c.installed);
    }
}

/// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Records whether the variable was set, and its old value, before overwriting it, so the
    // destructor can tell an unset variable from one set to empty.
    ScopedEnv(const char* name, const std::string& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ProgramFolder, UserFoldersFollowTheXdgVariables) {
    TempDir dir;
    {
        const ScopedEnv data("XDG_DATA_HOME", dir.path());
        EXPECT_EQ(userDataFolder(), dir.path() + "/vornic-ticker");
        EXPECT_EQ(programFolderFacts(dir.path()).dataFolder,
                  folderAnswer(dir.path() + "/vornic-ticker"));
    }
    {
        // The trailing slash given here is dropped from the answer.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path() + "/");
        EXPECT_EQ(runtimeFolder(), dir.path());
    }
}

TEST(QtAppServices, TheExecutableAndTheProgramFolder) {
    QtAppServices services("/tmp");
    EXPECT_EQ(services.exeName(), "ticker_qt_tests");
    const std::filesystem::path exe(services.exePath());
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.filename(), "ticker_qt_tests");
    // The build folder can be written, so the program keeps its files beside it.
    EXPECT_EQ(services.programFolder(), exe.parent_path().string());
}

TEST(QtAppServices, SetsTheCurrentDirectory) {
    const std::string before = QDir::currentPath().toStdString();
    TempDir dir;
    QtAppServices services("/tmp");
    EXPECT_TRUE(services.setCurrentDirectory(dir.path()));
    EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
              std::filesystem::canonical(dir.path()));
    EXPECT_FALSE(services.setCurrentDirectory(dir.file("missing")));
    // Restores the starting directory so later tests that use relative paths are unaffected.
    EXPECT_TRUE(services.setCurrentDirectory(before));
}

TEST(QtAppServices, LoadsTheProgramsResourcesByNameAndType) {
    QtAppServices services("/tmp");
    // A WAV file's canonical header is 44 bytes, so a larger size means there is sample data.
    // "RIFF" sits at bytes 0 to 3 and "WAVE" at bytes 8 to 11.
    const std::vector<std::uint8_t> sound = services.loadResource("BREAKINGNEWS", "WAVE");
    ASSERT_GT(sound.size(), 44u);
    EXPECT_EQ(std::string(sound.begin(), sound.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(sound.begin() + 8, sound.begin() + 12), "WAVE");
    // Once copied, the resource's pages are given back to the system; read again, they are
    // the same bytes, as Qt reads them itself.
    QFile file(QStringLiteral(":/WAVE/BREAKINGNEWS"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    EXPECT_EQ(sound, std::vector<std::uint8_t>(whole.begin(), whole.end()));
    // A second load gives identical bytes, so handing the pages back does not spoil later loads.
    EXPECT_EQ(services.loadResource("BREAKINGNEWS", "WAVE"), sound);
    EXPECT_FALSE(services.loadResource("logo", "pictures").empty());
    // A wrong name and a wrong type each give an empty vector.
    EXPECT_TRUE(services.loadResource("NOSUCHSOUND", "WAVE").empty());
    EXPECT_TRUE(services.loadResource("BREAKINGNEWS", "SOUND").empty());
}

TEST(QtAppServices, TheWorkAreaAndTheScreenOfThePrimaryScreen) {
    QtAppServices services("/tmp");
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const auto area = services.workArea();
    ASSERT_TRUE(area.has_value());
    // PixelRect is left, top, right, bottom, with right and bottom found as x plus width and y
    // plus height. For example, an area at x 0 that is 800 wide has right 800.
    EXPECT_EQ(area->pixels,
              (PixelRect{available.x(), available.y(), available.x() + available.width(),
                         available.y() + available.height()}));
    EXPECT_EQ(area->pixels.right - area->pixels.left, available.width()) << "right edge exclusive";
    EXPECT_EQ(area->scale, 1.0) << "Qt places windows in logical pixels";
    const QRect whole = screen->geometry();
    EXPECT_EQ(services.screens().front(),
              (ScreenRect{PixelRect{whole.x(), whole.y(), whole.x() + whole.width(),
                                    whole.y() + whole.height()},
                          1.0}));
    EXPECT_EQ(services.screens().size(), QGuiApplication::screens().size());
    // Fifteen twips per logical pixel, so a 1024-pixel-wide screen is 15360 twips.
    EXPECT_EQ(services.screenWidthTwips(), screen->geometry().width() * 15.0);
    EXPECT_EQ(services.screenHeightTwips(), screen->geometry().height() * 15.0);
}

} // namespace
} // namespace ticker
