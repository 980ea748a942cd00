/*
 * Tests chooseProgramFolder, which picks the folder that settings and news are kept in from three
 * facts: whether the copy is installed, its own folder, and the user's data folder. Each
 * FolderAnswer carries the name as shown, its form in the program's paths if any, a short name if
 * any, and whether it can be written. A portable copy uses its own folder while it is writable and
 * has a usable name, and otherwise uses the data folder. An installed copy uses only the data
 * folder, even when its own folder is writable. With nothing usable the kind is None, and the
 * message names each folder tried, in order.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ticker {
namespace {

using Kind = ProgramFolderKind;

/// A folder whose name has a form in the program's paths.
FolderAnswer folder(const std::string& path, bool writable) {
    // The shown name and its form in the program's paths are the same here, with no short name.
    return {path, path, std::nullopt, writable};
}

/// A folder whose name has no form in the system code page (a user's name with letters
/// outside it), with or without a short name.
FolderAnswer foreignFolder(const std::string& shown, std::optional<std::string> shortPath,
                           bool writable) {
    // With no form in the program's paths, only the short name, if given, can be used.
    return {shown, std::nullopt, std::move(shortPath), writable};
}

const FolderAnswer kBuildFolder = folder("/home/ann/ticker/build", true);
const FolderAnswer kUsrBin = folder("/usr/bin", false);
const FolderAnswer kUsrBinAsRoot = folder("/usr/bin", true);
const FolderAnswer kData = folder("/home/ann/.local/share/vornic-ticker", true);
const FolderAnswer kReadOnlyData = folder("/home/ann/.local/share/vornic-ticker", false);
const FolderAnswer kProgramFiles = folder("C:\\Program Files\\Vornic Ticker", false);
const FolderAnswer kProgramFilesAsAdmin = folder("C:\\Program Files\\Vornic Ticker", true);
const FolderAnswer kPawelData =
    foreignFolder("C:\\Users\\Pawe\xc5\x82\\AppData\\Local\\Vornic Ticker",
                  "C:\\Users\\PAWE~1\\AppData\\Local\\Vornic Ticker", true);
const FolderAnswer kPawelDataNoShortNames =
    foreignFolder("C:\\Users\\Pawe\xc5\x82\\AppData\\Local\\Vornic Ticker", std::nullopt, true);
// A default answer stands for a data folder the system could not place, shown as '?' in the
// message.
const FolderAnswer kUnknownData{};

TEST(ProgramFolder, OneRuleForPortableAndInstalledCopies) {
    struct Case {
        const char* name;
        ProgramFolderFacts facts;
        Kind kind;
        std::string folder;
        std::vector<std::string> problem; // what the message names, in this order
    };
    // The rows show that a trailing separator is dropped ('C:\\Ticker\\' gives 'C:\\Ticker'), that
    // a short name is taken over a name with no form, and that an unknown data folder matters only
    // when it is needed.
    const Case cases[] = {
        {"a build folder keeps its files beside the program",
         {false, kBuildFolder, kData},
         Kind::Executable,
         "/home/ann/ticker/build",
         {}},
        {"without a trailing separator",
         {false, folder("C:\\Ticker\\", true), kData},
         Kind::Executable,
         "C:\\Ticker",
         {}},
        {"a portable copy in a folder it cannot write uses the user's data folder",
         {false, kUsrBin, kData},
         Kind::UserData,
         kData.shown,
         {}},
        {"a portable copy needs no data folder while its own folder serves",
         {false, kBuildFolder, kUnknownData},
         Kind::Executable,
         kBuildFolder.shown,
         {}},
        {"a portable folder outside the code page is used by its short name",
         {false, foreignFolder("C:\\Pawe\xc5\x82", "C:\\PAWE~1", true), kData},
         Kind::Executable,
         "C:\\PAWE~1",
         {}},
        {"a portable folder outside the code page without short names: the data folder",
         {false, foreignFolder("C:\\Pawe\xc5\x82", std::nullopt, true), kData},
         Kind::UserData,
         kData.shown,
         {}},
        {"the Debian package's copy run by a user",
         {true, kUsrBin, kData},
         Kind::UserData,
         kData.shown,
         {}},
        {"the Debian package's copy run as root never writes into /usr/bin",
         {true, kUsrBinAsRoot, kData},
         Kind::UserData,
         kData.shown,
         {}},
        {"an install for all users run by an administrator",
         {true, kProgramFilesAsAdmin,
          folder("C:\\Users\\Ann\\AppData\\Local\\Vornic Ticker", true)},
         Kind::UserData,
         "C:\\Users\\Ann\\AppData\\Local\\Vornic Ticker",
         {}},
        {"a data folder outside the code page is used by its short name",
         {true, kProgramFiles, kPawelData},
         Kind::UserData,
         "C:\\Users\\PAWE~1\\AppData\\Local\\Vornic Ticker",
         {}},
        {"an installed copy with no form of its data folder has none",
         {true, kProgramFilesAsAdmin, kPawelDataNoShortNames},
         Kind::None,
         "",
         {"your data folder, C:\\Users\\Pawe\xc5\x82\\AppData\\Local\\Vornic Ticker: its name "
          "has no form in the system's code page, and no short name"}},
        {"an installed copy whose data folder cannot be written has none, even as root",
         {true, kUsrBinAsRoot, kReadOnlyData},
         Kind::None,
         "",
         {"your data folder, /home/ann/.local/share/vornic-ticker: no file can be written "
          "there"}},
        {"a portable copy that can write neither names both",
         {false, kUsrBin, kReadOnlyData},
         Kind::None,
         "",
         {"its own folder, /usr/bin: no file can be written there",
          "your data folder, /home/ann/.local/share/vornic-ticker: no file can be written "
          "there"}},
        {"a data folder whose place is unknown",
         {true, kUsrBin, kUnknownData},
         Kind::None,
         "",
         {"your data folder, ?: its place is unknown"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure in this iteration, including the
        // message checks below.
        SCOPED_TRACE(c.name);
        const ProgramFolderChoice choice = chooseProgramFolder(c.facts);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.folder, c.folder);
        // A chosen folder comes with no message; the checks below apply only to None.
        if (c.kind != Kind::None) {
            EXPECT_EQ(choice.problem, "");
            continue;
        }
        EXPECT_EQ(choice.problem.rfind("Vornic Desktop Ticker has no folder to keep its "
                                       "settings and news in, and ends.\r\nIt tried:",
                                       0),
                  0u)
            << choice.problem;
        // Each expected line must appear after CRLF and two spaces, in order. Because from moves
        // past each match, two items in swapped order fail.
        std::size_t from = 0;
        for (const std::string& line : c.problem) {
            const std::size_t at = choice.problem.find("\r\n  " + line, from);
            ASSERT_NE(at, std::string::npos) << line << "\nin\n" << choice.problem;
            from = at + line.size();
        }
        // No line break after the last item means no folder beyond the listed ones was named.
        EXPECT_EQ(choice.problem.find("\r\n", from), std::string::npos)
            << "nothing else tried: " << choice.problem;
    }
}

} // namespace
} // namespace ticker
