/*
 * Gives the ticker its Win32 services. These include the running executable's path and name in the
 * system code page, the program folder chosen from what the system says about candidate folders, a
 * named mutex that detects another running copy, screen geometry, resources and message pumping.
 * Wide paths are turned into code-page text with a fallback to short (8.3) names when a long name
 * has no such form. The folder is chosen once and cached. When no folder will do, the user is told
 * and the process ends through endProcessWith, which releases the mutex and lets downloads end
 * before ExitProcess.
 */
#include "platform/win32/win32_app_services.h"

#include "platform/message_box.h"
#include "platform/native_path.h"
#include "platform/win32/win32_http_fetch.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text.h"
#include "platform/window.h"

#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace ticker {

namespace {

// This name is appended to the local application data folder by userDataFolder.
constexpr const wchar_t* kDataFolderName = L"Vornic Ticker";
/// The most messages one `processEvents` handles: handlers that keep posting cannot keep it.
constexpr int kMaxMessagesPerPass = 10000;

// Strips trailing backslashes and slashes but keeps at least one character, so a lone "\"
// survives. "D:\Data\\" becomes "D:\Data".
std::wstring withoutTrailingSeparator(std::wstring folder) {
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
}

// Gives whatever optional programPath gives. Its callers treat an empty result as having no
// code-page form and try a short name instead.
std::optional<std::string> codePageText(const std::wstring& text) {
    return programPath(std::filesystem::path(text));
}

// The first call asks for the buffer size including the terminator, and the second fills it. A
// second answer that is not smaller than that size means the name changed between the calls, so
// the result is empty. A missing path, or a volume without short names, also gives empty.
std::wstring shortPath(const std::wstring& path) {
    const DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (length == 0) {
        return {};
    }
    std::wstring shortName(length, L'\0');
    const DWORD written = ::GetShortPathNameW(path.c_str(), shortName.data(), length);
    if (written == 0 || written >= length) {
        return {};
    }
    shortName.resize(written);
    return shortName;
}

// "C:\Apps\Ticker.exe" gives "Ticker".
std::wstring exeStem(const std::wstring& path) {
    return std::filesystem::path(path).stem().wstring();
}

std::wstring exeFolder() {
    return withoutTrailingSeparator(
        std::filesystem::path(executablePath()).parent_path().wstring());
}

// Any attributes at all count, so this is true for a file or a folder.
bool isThere(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

/// Says `text` (UTF-8) in a message box of its own, in front of everything, and on standard
/// error.
void tellUser(const std::string& text) {
    std::cerr << text << std::endl;
    // The window has no owner, so the box stands on its own, even before any window of the program
    // exists. Its title and flags come from messageBoxCall with the exclamation style.
    const MessageBoxCall call = messageBoxCall("", "", mb_style::Exclamation, false);
    ::MessageBoxW(nullptr, wideText(text).c_str(), call.title.c_str(), call.flags);
}

} // namespace

std::optional<std::string> codePagePath(const std::wstring& path) {
    if (std::optional<std::string> bytes = codePageText(path)) {
        return bytes;
    }
    const std::wstring shortName = shortPath(path);
    if (shortName.empty()) {
        return std::nullopt;
    }
    return codePageText(shortName);
}

// The buffer starts at MAX_PATH (260) characters. A 300-character path fills it, so 260 comes
// back; the buffer grows to 520, and the next answer, 300, is taken.
std::wstring executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A path that filled the buffer may have been cut short: try a larger one.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring userDataFolder() {
    std::wstring base;
    PWSTR known = nullptr;
    // CoTaskMemFree is called whether this succeeds or not, so whatever the call set `known` to is
    // released.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known))) {
        base = known;
    }
    ::CoTaskMemFree(known);
    if (base.empty()) {
        // The first call gives the length with the terminator, and the second gives the length
        // without it. The second resize drops the terminator, or empties base if the variable
        // vanished in between.
        const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
        if (length > 0) {
            base.resize(length);
            base.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), length));
        }
    }
    if (base.empty()) {
        return {};
    }
    return withoutTrailingSeparator(base) + L"\\" + kDataFolderName;
}

FolderAnswer folderAnswer(const std::wstring& folder) {
    if (folder.empty()) {
        return {};
    }
    // The nearest folder that is there, and the names below it that are not.
    std::filesystem::path existing(withoutTrailingSeparator(folder));
    std::filesystem::path missing;
    while (!isThere(existing.wstring()) && existing.has_relative_path()) {
        missing = existing.filename() / missing;
        existing = existing.parent_path();
    }
    FolderAnswer answer;
    answer.shown = programText(folder);
    answer.path = codePageText(folder);
    const std::wstring shortName = shortPath(existing.wstring());
    if (!shortName.empty()) {
        std::wstring whole = withoutTrailingSeparator(shortName);
        if (!missing.empty()) {
            whole += L"\\" + withoutTrailingSeparator(missing.wstring());
        }
        // The short name of the part that exists, with the missing names appended as they are,
        // stands for a folder not yet made.
        answer.shortPath = codePageText(whole);
    }
    // False when not even the root is there, so canMakeFilesIn is never tried on a folder that
    // does not exist.
    answer.writable = isThere(existing.wstring()) && canMakeFilesIn(existing.wstring());
    return answer;
}

// The facts are whether the all-users marker lies beside the executable, then what the system
// answers for the executable's folder and for the user's data folder.
ProgramFolderFacts programFolderFacts(const std::wstring& exeFolder) {
    return {isFile(withoutTrailingSeparator(exeFolder) + L"\\" + kAllUsersMarkerName),
            folderAnswer(exeFolder), folderAnswer(userDataFolder())};
}

bool canMakeFilesIn(const std::wstring& folder) {
    // The process id and tick count keep two probes apart. CREATE_NEW refuses an existing file
    // rather than overwriting it.
    const std::wstring probe = withoutTrailingSeparator(folder) + L"\\.write-test-" +
                               std::to_wstring(::GetCurrentProcessId()) + L"-" +
                               std::to_wstring(::GetTickCount64()) + L".tmp";
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // FILE_FLAG_DELETE_ON_CLOSE removes the probe at CloseHandle, so a successful test leaves
    // nothing behind.
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

std::wstring instanceMutexName(const std::wstring& exeStem) {
    std::wstring name = exeStem;
    if (!name.empty()) {
        ::CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    }
    // "Ticker" gives "Local\VornicTicker.ticker", so copies whose names differ only in case share
    // one mutex.
    return L"Local\\VornicTicker." + name;
}

Win32AppServices::~Win32AppServices() {
    if (instanceMutex_ != nullptr) {
        ::CloseHandle(instanceMutex_);
    }
}

// A second call after a successful claim answers false without creating anything. The mutex stays
// held until endProcessWith or the destructor closes it.
bool Win32AppServices::previousInstance() {
    if (instanceMutex_ != nullptr) {
        return false;
    }
    const std::wstring name = instanceMutexName(exeStem(executablePath()));
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    // The error is read straight after CreateMutexW, before any other call can change it.
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) {
        // Another's object of the same name that this copy may not open is somebody running.
        return error == ERROR_ACCESS_DENIED;
    }
    // The handle is then to the other copy's mutex, so it is closed at once and the other copy
    // still owns the name.
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return true;
    }
    instanceMutex_ = mutex;
    return false;
}

// Only a chosen folder is cached, because the None case never returns. When making the user data
// folder fails, the choice is made again with that folder marked unwritable, so
// chooseProgramFolder can fall to another folder or to None.
std::string Win32AppServices::programFolder() {
    if (programFolder_) {
        return *programFolder_;
    }
    ProgramFolderFacts facts = programFolderFacts(exeFolder());
    ProgramFolderChoice choice = chooseProgramFolder(facts);
    if (choice.kind == ProgramFolderKind::UserData) {
        // Made with the folders above it that are missing, as the answer allowed.
        std::error_code error;
        std::filesystem::create_directories(userDataFolder(), error);
        if (error || !isThere(userDataFolder())) {
            facts.dataFolder.writable = false;
            choice = chooseProgramFolder(facts);
        }
    }
    if (choice.kind == ProgramFolderKind::None) {
        tellUser(choice.problem);
        endProcessWith(1);
    }
    programFolder_ = choice.folder;
    return *programFolder_;
}

// Tries the stem of the long path first, then the stem of its short path. It gives "" when neither
// has a code-page form.
std::string Win32AppServices::exeName() {
    const std::wstring path = executablePath();
    if (std::optional<std::string> name = codePageText(exeStem(path))) {
        return *name;
    }
    return codePageText(exeStem(shortPath(path))).value_or("");
}

std::string Win32AppServices::exePath() {
    return codePagePath(executablePath()).value_or("");
}

bool Win32AppServices::setCurrentDirectory(const std::string& folder) {
    return ::SetCurrentDirectoryW(nativePath(folder).c_str()) != FALSE;
}

// Empty names are refused before the wide conversion. The resource's bytes are copied into the
// vector, so the result does not depend on the module's memory.
std::vector<std::uint8_t> Win32AppServices::loadResource(const std::string& name,
                                                         const std::string& type) {
    if (name.empty() || type.empty()) {
        return {};
    }
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, wideText(name).c_str(), wideText(type).c_str());
    if (found == nullptr) {
        return {};
    }
    const HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(loaded));
    if (bytes == nullptr) {
        return {};
    }
    return {bytes, bytes + size};
}

std::optional<ScreenRect> Win32AppServices::workArea() {
    // The work area the system keeps for the primary monitor: on Windows the rectangle that
    // SPI_GETWORKAREA gives too; under Wine the only one that follows a change of the desktop
    // (its SPI_GETWORKAREA answers what the process read at its start).
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT area{};
    if (::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        area = monitor.rcWork;
    } else if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return std::nullopt;
    }
    // An empty or inverted rectangle counts as no answer.
    if (area.right <= area.left || area.bottom <= area.top) {
        return std::nullopt;
    }
    return ScreenRect{PixelRect{area.left, area.top, area.right, area.bottom}, primaryScale()};
}

// With the header's 15 twips per pixel, 1920 pixels at a scale of 1.5 give 19200 twips.
double Win32AppServices::screenWidthTwips() {
    return static_cast<double>(::GetSystemMetrics(SM_CXSCREEN)) * kTwipsPerPixel / primaryScale();
}

double Win32AppServices::screenHeightTwips() {
    return static_cast<double>(::GetSystemMetrics(SM_CYSCREEN)) * kTwipsPerPixel / primaryScale();
}

std::vector<ScreenRect> Win32AppServices::screens() {
    std::vector<ScreenRect> all;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM context) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (::GetMonitorInfoW(monitor, &info)) {
                const RECT& r = info.rcMonitor;
                auto& screens = *reinterpret_cast<std::vector<ScreenRect>*>(context);
                screens.push_back(
                    ScreenRect{PixelRect{r.left, r.top, r.right, r.bottom}, monitorScale(monitor)});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The cap keeps handlers that keep posting messages from holding the caller here indefinitely. A
// WM_QUIT is posted again with its exit code, and the pass stops, so the outer loop still sees it.
void Win32AppServices::processEvents() {
    MSG message;
    for (int handled = 0;
         handled < kMaxMessagesPerPass && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
         ++handled) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void Win32AppServices::endProcess() {
    endProcessWith(0);
}

// The order matters: the mutex is closed first so a new copy can start, then downloads are given
// their moment, then every C++ and C output stream is flushed, since ExitProcess runs no
// destructors.
void Win32AppServices::endProcessWith(UINT status) {
    // No destructor runs after this: give the mutex back now.
    if (instanceMutex_ != nullptr) {
        ::CloseHandle(instanceMutex_);
        instanceMutex_ = nullptr;
    }
    // A download's worker still inside WinHTTP is given a moment to leave it first.
    Win32HttpFetch::endAllWorkers();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::ExitProcess(status);
}

} // namespace ticker
