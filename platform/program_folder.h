#pragma once

#include <optional>
#include <string>

namespace ticker {

/// What the platform answers about one folder that could keep the program's files.
struct FolderAnswer {
    /// The folder as the user reads it (UTF-8), for the message that names it; empty when the
    /// platform could not say where it is (no home, no local application data).
    std::string shown;
    /// The folder as the program keeps paths (platform/native_path.h); nothing when its name
    /// has no form there (on Windows: a character outside the system code page).
    std::optional<std::string> path;
    /// Its short (8.3) name in that form, which opens the same folder; nothing when it has
    /// none (short names switched off on its volume; never one on POSIX).
    std::optional<std::string> shortPath;
    /// A file can be made in it now, or, when it is missing, it can be made: a file can be
    /// made in the nearest folder above it that is there.
    bool writable = false;
    bool operator==(const FolderAnswer&) const = default;
};

/// What the platform answers about the running copy of the program.
struct ProgramFolderFacts {
    /// An installed copy, whose executable's folder belongs to its installation rather than
    /// to its user: the Debian package's or `cmake --install`'s, a Windows install for all
    /// users. A build folder, an unpacked folder and a Windows install for one user are not.
    bool installed = false;
    /// The folder of the executable.
    FolderAnswer exeFolder;
    /// The user's own data folder for the program ($XDG_DATA_HOME/vornic-ticker,
    /// %LOCALAPPDATA%\Vornic Ticker).
    FolderAnswer dataFolder;
    bool operator==(const ProgramFolderFacts&) const = default;
};

/// Which of the two folders keeps the program's files.
enum class ProgramFolderKind { Executable, UserData, None };

/// Where the program keeps its files, or why it has no folder for them.
struct ProgramFolderChoice {
    ProgramFolderKind kind = ProgramFolderKind::None;
    /// The chosen folder as the program keeps paths, without a trailing separator; empty when
    /// there is none. A `UserData` folder may still have to be made.
    std::string folder;
    /// When there is none: what to tell the user, naming each folder tried and why it could
    /// not be used (UTF-8, CR LF between lines).
    std::string problem;
    bool operator==(const ProgramFolderChoice&) const = default;
};

/// The one rule for where the program keeps its files, the same on every platform:
/// * a portable copy keeps them beside its executable, or, when that folder cannot be
///   written, in the user's data folder;
/// * an installed copy keeps them in the user's data folder even where it could write its own
///   folder (run as root or as an administrator), so that every user has files of their own
///   and the installation only the files it installed;
/// * a folder is used by its name in the program's form, else by its short name; a folder
///   that has neither, or that cannot be written, is never chosen.
ProgramFolderChoice chooseProgramFolder(const ProgramFolderFacts& facts);

} // namespace ticker
