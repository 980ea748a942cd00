/*
 * Tests the Windows services against the live system. It checks the single-instance claim, using
 * child copies of this test executable that run registered tasks. It also checks the mutex name,
 * ending the process, the executable and program folder, folder answers and choice, code-page
 * paths, the current directory, resources, screen sizes in twips and event processing. A child
 * signals with childTaskStarted, and the parent sees it through waitUntilStarted.
 */
#include "platform/win32/win32_app_services.h"

#include "platform/native_path.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text.h"
#include "tests/support/child_task.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ticker {
namespace {

using test::ChildProcess;
using test::TempDir;

/// A copy of the program that claims the single instance and, when it got it, says so
/// and holds it until it is killed; one that did not get it ends without a word.
const bool kClaimRegistered = test::registerChildTask("claim-instance", [](const std::string&) {
    Win32AppServices services;
    // The answer is false only in a copy that holds the claim. Sleeping forever keeps that claim
    // until the parent kills the process.
    if (!services.previousInstance()) {
        test::childTaskStarted();
        ::Sleep(INFINITE);
    }
});

TEST(Win32AppServicesInstance, ACopyRunningElsewhereIsAPreviousInstanceUntilItIsKilled) {
    ChildProcess other("claim-instance", "");
    // The wait succeeds only if the child reported starting, which it does only after getting the
    // claim.
    ASSERT_TRUE(other.waitUntilStarted()) << "the first copy claims the program";
    {
        Win32AppServices services;
        // While another process holds the claim these services see a previous instance.
        EXPECT_TRUE(services.previousInstance());
        EXPECT_TRUE(services.previousInstance()) << "asking again changes nothing";

        // A killed copy's mutex goes with it: it does not keep the program out.
        other.kill();
        // With the other copy gone these services answer false. The next child shows that they
        // then hold the claim themselves.
        EXPECT_FALSE(services.previousInstance());
        EXPECT_FALSE(services.previousInstance()) << "the holder is not its own previous one";

        ChildProcess later("claim-instance", "");
        // The new child finds the claim held by these services, ends without reporting, and the
        // wait fails.
        EXPECT_FALSE(later.waitUntilStarted()) << "a copy started now is turned away";
    }
    // Gone with its services: the next copy runs.
    ChildProcess next("claim-instance", "");
    EXPECT_TRUE(next.waitUntilStarted());
}

TEST(Win32AppServicesInstance, TheMutexIsTheSessionsOwnAndTheExecutablesNameInAnyCase) {
    // The name lies in the per-session Local namespace, and the executable's name is lowered in
    // case. The same executable under any case of its name therefore shares one mutex.
    EXPECT_EQ(instanceMutexName(L"Vornic-Ticker"), L"Local\\VornicTicker.vornic-ticker");
    EXPECT_EQ(instanceMutexName(L"VORNIC-TICKER"), instanceMutexName(L"vornic-ticker"));
}

TEST(Win32AppServices, EndingTheProcessFlushesItsOutputAndExitsAtOnce) {
    // The expected output joins text from a C stream and a C++ stream, so both kinds of buffer
    // must be flushed before the process ends with code 0.
    const test::ChildRun run = test::runThisExecutable({"--end-process"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "c-stream c++-stream");
}

TEST(Win32AppServices, TheExecutableAndTheProgramFolder) {
    Win32AppServices services;
    // The name is the executable's file name without its extension.
    EXPECT_EQ(services.exeName(), "ticker_win32_tests");
    const std::filesystem::path exe = nativePath(services.exePath());
    EXPECT_TRUE(exe.is_absolute()) << services.exePath();
    EXPECT_EQ(exe.filename(), "ticker_win32_tests.exe");
    EXPECT_TRUE(std::filesystem::exists(exe));
    // The build folder can be written, so the program keeps its files beside it.
    EXPECT_EQ(nativePath(services.programFolder()), exe.parent_path());
    // No trailing backslash, so a separator and a file name can be appended directly.
    EXPECT_NE(services.programFolder().back(), '\\');
}

TEST(ProgramFolder, FilesCanBeMadeOnlyWhereTheSystemLetsAFileBeMade) {
    TempDir dir;
    const std::wstring folder = nativePath(dir.path()).wstring();
    // A trailing backslash changes nothing. The trial must leave no file behind, as the next check
    // shows.
    EXPECT_TRUE(canMakeFilesIn(folder));
    EXPECT_TRUE(canMakeFilesIn(folder + L"\\"));
    EXPECT_TRUE(std::filesystem::is_empty(nativePath(dir.path()))) << "the trial leaves nothing";
    // A missing folder, or a path naming a file, gives false.
    EXPECT_FALSE(canMakeFilesIn(folder + L"\\missing"));
    std::ofstream(nativePath(dir.file("a-file"))) << "x";
    EXPECT_FALSE(canMakeFilesIn(nativePath(dir.file("a-file")).wstring()));
}

TEST(ProgramFolder, TheSystemsAnswerAboutAFolderNamesItSoThatItOpens) {
    TempDir dir;
    const std::filesystem::path root = nativePath(dir.path());
    std::ofstream(root / L"a-file") << "x";
    struct Case {
        const char* name;
        std::wstring folder; // below the temporary folder
        bool made;           // there before the question
        bool writable;
    };
    const Case cases[] = {
        {"a folder there", L"Ticker files", true, true},
        {"a missing folder below one that is there", L"Local\\Vornic Ticker", false, true},
        {"a name outside the code page", L"\u0395\u03b9\u03b4\u03ae\u03c3\u03b5\u03b9\u03c2", true,
         true},
        {"a missing folder below a name outside the code page", L"\u65b0\u95fb\\Vornic Ticker",
         false, true},
        {"below a file", L"a-file\\Vornic Ticker", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = root / c.folder;
        // Each case gets its disk state first. A made folder exists beforehand. A writable missing
        // folder gets only its parent. The case below a file creates nothing.
        if (c.made) {
            std::filesystem::create_directories(folder);
        } else if (c.writable) {
            std::filesystem::create_directories(folder.parent_path());
        }
        // Asking must not create the folder, which the check after the answer confirms.
        const FolderAnswer answer = folderAnswer(folder.wstring());
        // The answer gives the folder both as shown text and as the program's path, each converted
        // from the same wide name.
        EXPECT_EQ(answer.shown, programText(folder.wstring()));
        EXPECT_EQ(answer.path, programPath(folder));
        EXPECT_EQ(answer.writable, c.writable);
        EXPECT_FALSE(std::filesystem::exists(folder) && !c.made) << "asking makes nothing";
        if (!c.writable) {
            continue;
        }
        // The folder the rule picks by these answers opens the folder asked about, once made.
        const ProgramFolderChoice choice = chooseProgramFolder({false, answer, {}});
        ASSERT_EQ(choice.kind, ProgramFolderKind::Executable) << choice.problem;
        std::filesystem::create_directories(folder);
        // The file is written through the chosen narrow path and read back through the wide one.
        // That proves both name the same folder, even for names outside the code page.
        std::ofstream(nativePath(choice.folder + "/news.txt")) << c.name;
        std::ifstream file(folder / L"news.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), c.name) << choice.folder;
    }
}

TEST(ProgramFolder, AnInstallForAllUsersIsKnownByTheFileItLaysBesideTheProgram) {
    TempDir dir;
    const std::wstring folder = nativePath(dir.path()).wstring();
    EXPECT_FALSE(programFolderFacts(folder).installed) << "a portable copy, or one user's";
    std::filesystem::create_directory(nativePath(dir.file("installed-for-all-users")));
    EXPECT_FALSE(programFolderFacts(folder).installed) << "a folder of that name is no sign";
    std::filesystem::remove(nativePath(dir.file("installed-for-all-users")));
    // An empty regular file of that name is enough to mark the install.
    std::ofstream(nativePath(dir.file("installed-for-all-users")));
    const ProgramFolderFacts facts = programFolderFacts(folder);
    EXPECT_TRUE(facts.installed);
    // An installed copy reports the answers for both its own folder and the user's data folder.
    EXPECT_EQ(facts.exeFolder, folderAnswer(folder));
    EXPECT_EQ(facts.dataFolder, folderAnswer(userDataFolder()));
}

TEST(ProgramFolder, TheUsersFolderIsInTheLocalApplicationData) {
    wchar_t local[MAX_PATH] = {};
    // The call returns 0 when the variable is missing, which stops the test.
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    EXPECT_EQ(std::filesystem::path(userDataFolder()),
              std::filesystem::path(local) / L"Vornic Ticker");
}

TEST(CodePagePath, APathOutsideTheCodePageIsGivenByANameThatOpensIt) {
    TempDir dir;
    struct Case {
        const char* name;
        std::wstring folder;
    };
    const Case cases[] = {
        {"plain letters", L"Ticker files"},
        {"Greek", L"\u0395\u03b9\u03b4\u03ae\u03c3\u03b5\u03b9\u03c2"},
        {"Chinese", L"\u65b0\u95fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = nativePath(dir.path()) / c.folder;
        std::filesystem::create_directory(folder);
        std::ofstream(folder / L"news.txt") << c.name;

        // A wide path becomes narrow bytes in the code page. Even for Greek or Chinese names the
        // bytes must still open the folder.
        const std::optional<std::string> bytes = codePagePath(folder.wstring());
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->find('?'), std::string::npos) << "no character replaced";
        // The program joins its file names to the folder it was given and opens them.
        std::ifstream file(nativePath(*bytes + "/news.txt"));
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(content, c.name) << *bytes;
    }
    // A path the code page can express comes back as the very text the temporary folder gave.
    EXPECT_EQ(codePagePath(nativePath(dir.path()).wstring()), dir.path());
}

TEST(Win32AppServices, SetsTheCurrentDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    TempDir dir;
    Win32AppServices services;
    EXPECT_TRUE(services.setCurrentDirectory(dir.path()));
    EXPECT_TRUE(
        std::filesystem::equivalent(std::filesystem::current_path(), nativePath(dir.path())));
    // A missing folder gives false. The test then restores the directory it started in so later
    // tests are unaffected.
    EXPECT_FALSE(services.setCurrentDirectory(dir.file("missing")));
    std::filesystem::current_path(before);
}

TEST(Win32AppServices, LoadsTheProgramsResourcesByNameAndType) {
    Win32AppServices services;
    // The embedded resource must match, byte for byte, the source file it was built from.
    const std::vector<std::uint8_t> sound = services.loadResource("BREAKINGNEWS", "WAVE");
    std::ifstream file(nativePath(TICKER_SOURCE_DIR "/resources/sounds/breakingnews.wav"),
                       std::ios::binary);
    const std::vector<std::uint8_t> original{std::istreambuf_iterator<char>(file), {}};
    // The size check keeps a missing or empty source file from passing as equal.
    ASSERT_GT(original.size(), 44u);
    EXPECT_EQ(sound, original);
    // Names and types match in any case. An unknown name, an unknown type or an empty name gives
    // an empty vector.
    EXPECT_EQ(services.loadResource("breakingnews", "wave"), original) << "names have no case";
    EXPECT_TRUE(services.loadResource("NOSUCHSOUND", "WAVE").empty());
    EXPECT_TRUE(services.loadResource("BREAKINGNEWS", "SOUND").empty());
    EXPECT_TRUE(services.loadResource("", "WAVE").empty());
}

TEST(Win32AppServices, TheWorkAreaLiesOnTheScreenWhoseSizeIsInTwips) {
    Win32AppServices services;
    // In the screen's own pixels, by its dots per inch: 15 twips are a pixel at 96, 10 at 144.
    const double scale = primaryScale();
    const double width = services.screenWidthTwips();
    const double height = services.screenHeightTwips();
    EXPECT_EQ(width, ::GetSystemMetrics(SM_CXSCREEN) * 15.0 / scale);
    EXPECT_EQ(height, ::GetSystemMetrics(SM_CYSCREEN) * 15.0 / scale);
    const std::optional<ScreenRect> area = services.workArea();
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->scale, scale);
    RECT system{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &system, 0));
    // The work area must be the system's own, in pixels, and lie inside the primary screen.
    EXPECT_EQ(area->pixels, (PixelRect{system.left, system.top, system.right, system.bottom}));
    EXPECT_GE(area->pixels.left, 0);
    EXPECT_GE(area->pixels.top, 0);
    EXPECT_GT(area->pixels.right, area->pixels.left);
    EXPECT_GT(area->pixels.bottom, area->pixels.top);
    // Converted to twips, its right and bottom edges cannot go past the screen's size.
    EXPECT_LE(area->pixels.right * 15.0 / scale, width);
    EXPECT_LE(area->pixels.bottom * 15.0 / scale, height);

    // The primary screen is among the screens, whole, with the same scale.
    const std::vector<ScreenRect> screens = services.screens();
    const ScreenRect primary{
        PixelRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}, scale};
    // The primary screen must appear at the origin, at the system's screen size and at the same
    // scale.
    EXPECT_NE(std::find(screens.begin(), screens.end(), primary), screens.end());
}

TEST(Win32AppServices, ProcessingEventsRunsWhatWaitsAndLeavesTheQuitForTheProgramsLoop) {
    Win32AppServices services;
    std::vector<int> ran;
    // A callback, a quit with code 7 and a second callback are posted in that order.
    Win32MessageWindow::instance().post([&] { ran.push_back(1); });
    ::PostQuitMessage(7);
    Win32MessageWindow::instance().post([&] { ran.push_back(2); });
    // The quit comes after every message posted (as the system gives it); it is put back.
    services.processEvents();
    // Both callbacks ran in the order posted, even though the quit was posted between them.
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    MSG quit;
    // The quit must still wait in the queue with its code 7, for the program's main loop to take.
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 7u);
}

} // namespace
} // namespace ticker
