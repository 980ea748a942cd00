#pragma once

#include "platform/app_services.h"
#include "platform/program_folder.h"

#include <memory>
#include <optional>
#include <string>

class QLockFile;

namespace ticker {

/// Registers the program's compiled-in resources (pictures, pointer, icon, sound)
/// with Qt; they live in a static library, whose registration would otherwise be
/// left out by the linker. Only the first call does anything.
void registerProgramResources();

/// The folder for the single-instance lock: `$XDG_RUNTIME_DIR`, else Qt's runtime
/// location, else /tmp.
std::string runtimeFolder();

/// The user's data folder for the program: `$XDG_DATA_HOME/vornic-ticker` (by default
/// ~/.local/share/vornic-ticker).
std::string userDataFolder();

/// True when the executable in `exeFolder` is an installed copy: its folder is the `bin`
/// folder of an installation that holds the program's menu entry,
/// `<prefix>/share/applications/vornic-ticker.desktop`, as the Debian package and
/// `cmake --install` lay it out. A build folder or an unpacked folder is not one.
bool isInstalledCopy(const std::string& exeFolder);

/// What the system answers about `folder` for `chooseProgramFolder`: its name as it is (a
/// POSIX path is bytes, and has no short name), and whether a file can be made in it, or,
/// when it is missing, in the nearest folder above it that is there (as the user it runs as;
/// a folder on a read-only mount cannot be written, even by root).
FolderAnswer folderAnswer(const std::string& folder);

/// What the platform answers for choosing the program folder of the executable in
/// `exeFolder` (`chooseProgramFolder`).
ProgramFolderFacts programFolderFacts(const std::string& exeFolder);

/// Application services over Qt. Needs a `QGuiApplication` (for the screen and
/// the executable's path); do not give the application another name than the
/// executable's, as the single-instance lock compares the two.
class QtAppServices : public AppServices {
  public:
    /// `lockFolder`: where the single-instance lock lives. Registers the resources.
    explicit QtAppServices(std::string lockFolder = runtimeFolder());
    ~QtAppServices() override;

    /// Claims `<lockFolder>/<exeName>.lock`. True while a running copy holds it;
    /// a lock left by a copy that was killed is taken over. When the lock cannot
    /// be made at all (no writable folder), the program runs: false.
    bool previousInstance() override;
    /// The folder `chooseProgramFolder` gives for this executable (`programFolderFacts`),
    /// made when it is the user's data folder and missing; chosen once. When there is none,
    /// says on standard error which folders it tried and why, and ends the process with
    /// status 1: without a folder the ticker can neither keep its settings nor show a
    /// headline.
    std::string programFolder() override;
    std::string exeName() override;
    std::string exePath() override;
    bool setCurrentDirectory(const std::string& folder) override;
    /// The resource ":/<type>/<name>".
    std::vector<std::uint8_t> loadResource(const std::string& name,
                                           const std::string& type) override;
    /// The primary screen's available geometry in logical pixels (scale 1), right and bottom
    /// exclusive; nothing without a screen.
    std::optional<ScreenRect> workArea() override;
    /// The primary screen's size × 15; 0 without a screen.
    double screenWidthTwips() override;
    double screenHeightTwips() override;
    /// Every screen's geometry in logical pixels (scale 1), as Qt places windows.
    std::vector<ScreenRect> screens() override;
    void processEvents() override;
    /// Flushes the C and C++ streams and leaves with `_exit(0)`: no destructor, no
    /// further event.
    [[noreturn]] void endProcess() override;

    /// The lock file's path.
    std::string lockPath();

  private:
    /// `endProcess` with `status` as the process's exit status.
    [[noreturn]] void endProcessWith(int status);

    std::string lockFolder_;
    std::unique_ptr<QLockFile> lock_;
    std::optional<std::string> programFolder_;
};

} // namespace ticker
