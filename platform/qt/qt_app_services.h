#pragma once

#include "platform/app_services.h"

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

/// The per-user data folder of an installed ticker: `$XDG_DATA_HOME/vornic-ticker`
/// (by default ~/.local/share/vornic-ticker).
std::string userDataFolder();

/// The program folder: `exeFolder` when it can be written, else `dataFolder`,
/// which is created (with its parents) when missing. Neither has a trailing
/// separator in the result.
std::string chooseProgramFolder(const std::string& exeFolder, bool exeFolderWritable,
                                const std::string& dataFolder);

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
    /// The executable's folder, or the per-user data folder when that cannot be
    /// written; chosen once.
    std::string programFolder() override;
    std::string exeName() override;
    std::string exePath() override;
    bool setCurrentDirectory(const std::string& folder) override;
    /// The resource ":/<type>/<name>".
    std::vector<std::uint8_t> loadResource(const std::string& name,
                                           const std::string& type) override;
    /// The primary screen's available geometry in logical pixels, right and bottom
    /// exclusive; nothing without a screen.
    std::optional<PixelRect> workArea() override;
    /// The primary screen's size × 15; 0 without a screen.
    double screenWidthTwips() override;
    double screenHeightTwips() override;
    void processEvents() override;
    /// Flushes the C and C++ streams and leaves with `_exit(0)`: no destructor, no
    /// further event.
    [[noreturn]] void endProcess() override;

    /// The lock file's path.
    std::string lockPath();

  private:
    std::string lockFolder_;
    std::unique_ptr<QLockFile> lock_;
    std::optional<std::string> programFolder_;
};

} // namespace ticker
