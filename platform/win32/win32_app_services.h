#pragma once

#include "platform/app_services.h"
#include "platform/program_folder.h"
#include "platform/win32/win32_api.h"

#include <optional>
#include <string>

namespace ticker {

/// `path` as the program keeps paths (platform/native_path.h: text in the system code page).
/// A path with a character outside the code page is given by its short (8.3) name, which
/// opens the same file; nothing when it has none either (short names are off on its volume,
/// or it does not exist).
std::optional<std::string> codePagePath(const std::wstring& path);

/// The full path of the running executable, as the system gives it (GetModuleFileNameW).
std::wstring executablePath();

/// The user's data folder for the program: "Vornic Ticker" in the user's local application
/// data (%LOCALAPPDATA%); empty when the system names no such folder.
std::wstring userDataFolder();

/// The file that an install for all users lays beside the executable: a copy with it is an
/// installed one (`ProgramFolderFacts::installed`). An install for one user, in the user's
/// own programs folder, has none: its files live beside it.
inline constexpr const wchar_t* kAllUsersMarkerName = L"installed-for-all-users";

/// What the system answers about `folder` for `chooseProgramFolder`: its name in the system
/// code page when it has one there, its short name (of the nearest folder above it that is
/// there, for a missing one), and whether a file can be made in it, or, when it is missing,
/// in that nearest folder.
FolderAnswer folderAnswer(const std::wstring& folder);

/// What the platform answers for choosing the program folder of the executable in
/// `exeFolder` (`chooseProgramFolder`).
ProgramFolderFacts programFolderFacts(const std::wstring& exeFolder);

/// True when a file can be made in `folder`: the only answer that holds whatever the access
/// rules of the folder and its volume say (a temporary file, made and deleted at once).
bool canMakeFilesIn(const std::wstring& folder);

/// The single-instance mutex's name for the executable named `exeStem`: in the session's
/// own namespace ("Local\"), the name in lower case, as Windows compares file names.
std::wstring instanceMutexName(const std::wstring& exeStem);

/// Application services over the Windows API, used on the user-interface thread.
class Win32AppServices : public AppServices {
  public:
    Win32AppServices() = default;
    /// Gives the single-instance mutex back.
    ~Win32AppServices() override;

    /// Claims the named mutex of the executable's name (`instanceMutexName`). True while
    /// another copy of the same name runs in this session; the mutex of a copy that was
    /// killed went with it. When the mutex cannot be made at all, the program runs: false.
    bool previousInstance() override;
    /// The folder `chooseProgramFolder` gives for this executable (`programFolderFacts`),
    /// made when it is the user's data folder and missing; chosen once. When there is none,
    /// says which folders it tried and why in a message box (and on standard error), and
    /// ends the process with status 1: without a folder the ticker can neither keep its
    /// settings nor show a headline.
    std::string programFolder() override;
    /// The executable's file name without folder or extension, in the system code page;
    /// from its short name when the long one has no form there.
    std::string exeName() override;
    /// The executable's full path in the system code page (`codePagePath`); empty when it has
    /// no form there at all.
    std::string exePath() override;
    bool setCurrentDirectory(const std::string& folder) override;
    /// The executable's resource of that name and type (FindResourceW: names and types are
    /// compared without case; "#123" names number 123), e.g. "BREAKINGNEWS" of type "WAVE".
    std::vector<std::uint8_t> loadResource(const std::string& name,
                                           const std::string& type) override;
    /// The primary screen's work area (its monitor's, GetMonitorInfoW; SPI_GETWORKAREA where
    /// that fails), right and bottom exclusive, in its own pixels, with its scale
    /// (`primaryScale`).
    std::optional<ScreenRect> workArea() override;
    /// The primary screen's size (SM_CXSCREEN, SM_CYSCREEN) × 15 over its scale.
    double screenWidthTwips() override;
    double screenHeightTwips() override;
    /// Every monitor's whole area (EnumDisplayMonitors) in the screens' own pixels, each with
    /// its scale (`monitorScale`).
    std::vector<ScreenRect> screens() override;
    /// Dispatches the thread's messages that are waiting now; a WM_QUIT among them is put
    /// back for the program's message loop.
    void processEvents() override;
    /// Flushes the C and C++ streams, gives the single-instance mutex back, lets a download
    /// still inside WinHTTP end (a bounded wait: `Win32HttpFetch::endAllWorkers`) and leaves
    /// with ExitProcess(0): no destructor, no further message.
    [[noreturn]] void endProcess() override;

  private:
    /// `endProcess` with `status` as the process's exit status.
    [[noreturn]] void endProcessWith(UINT status);

    HANDLE instanceMutex_ = nullptr;
    std::optional<std::string> programFolder_;
};

} // namespace ticker
