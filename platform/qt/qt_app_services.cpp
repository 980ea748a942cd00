#include "platform/qt/qt_app_services.h"

#include "platform/qt/qt_shutdown_requests.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QResource>
#include <QScreen>
#include <QStandardPaths>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

// Outside every namespace, as Qt's resource registration must be called.
static void registerResourcesOnce() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        Q_INIT_RESOURCE(resources);
    }
}

namespace ticker {

void registerProgramResources() {
    registerResourcesOnce();
}

namespace {

constexpr const char* kDataFolderName = "vornic-ticker";
/// The menu entry that an installation lays down beside its executable's `bin` folder.
constexpr const char* kMenuEntryName = "vornic-ticker.desktop";

std::string withoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

/// Gives back the pages of `size` bytes at `bytes` that lie wholly inside a read-only mapping
/// of a file (the program's image): they stay in the system's file cache and come back
/// unchanged when read again, but no longer count to the program's memory. The alert's
/// 800 KB are read once at start-up, and would otherwise stay in memory for the whole run.
void releaseImagePages(const std::uint8_t* bytes, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + size) / page * page;
    if (page == 0 || end <= begin) {
        return;
    }
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // "from-to perms offset device inode path"
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos) {
            continue;
        }
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (begin >= from && end <= to) {
            if (perms.size() == 4 && perms[1] == '-' && perms[3] == 'p' && inode != "0" &&
                !path.empty()) {
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
            }
            return;
        }
    }
}

} // namespace

std::string runtimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) {
        return withoutTrailingSeparator(xdg.toStdString());
    }
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return withoutTrailingSeparator(runtime.toStdString());
    }
    return "/tmp";
}

std::string userDataFolder() {
    // XDG_DATA_HOME when set, else ~/.local/share.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withoutTrailingSeparator(data.toStdString()) + "/" + kDataFolderName;
}

bool isInstalledCopy(const std::string& exeFolder) {
    const QDir bin(QString::fromStdString(exeFolder));
    return bin.dirName() == QLatin1String("bin") &&
           QFileInfo::exists(bin.filePath(QStringLiteral("../share/applications/")) +
                             QLatin1String(kMenuEntryName));
}

FolderAnswer folderAnswer(const std::string& folder) {
    if (folder.empty()) {
        return {};
    }
    // The nearest folder that is there: a missing one can be made where a file can be made.
    std::filesystem::path existing(folder);
    std::error_code error;
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    const bool writable = std::filesystem::is_directory(existing, error) &&
                          ::access(existing.c_str(), W_OK | X_OK) == 0;
    return {folder, folder, std::nullopt, writable};
}

ProgramFolderFacts programFolderFacts(const std::string& exeFolder) {
    const std::string data = userDataFolder();
    return {isInstalledCopy(exeFolder), folderAnswer(exeFolder),
            // Without a home, Qt answers a folder relative to the current one: no place at all.
            !data.empty() && data.front() == '/' ? folderAnswer(data) : FolderAnswer{}};
}

QtAppServices::QtAppServices(std::string lockFolder) : lockFolder_(std::move(lockFolder)) {
    registerProgramResources();
}

QtAppServices::~QtAppServices() = default;

std::string QtAppServices::lockPath() {
    return lockFolder_ + "/" + exeName() + ".lock";
}

bool QtAppServices::previousInstance() {
    if (lock_ && lock_->isLocked()) {
        return false;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(lockPath()));
    // Only a live holder counts: a lock whose process has gone (or whose number now
    // belongs to another program) is stale however young it is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        return false;
    }
    return lock_->error() == QLockFile::LockFailedError;
}

std::string QtAppServices::programFolder() {
    if (programFolder_) {
        return *programFolder_;
    }
    ProgramFolderFacts facts =
        programFolderFacts(QCoreApplication::applicationDirPath().toStdString());
    ProgramFolderChoice choice = chooseProgramFolder(facts);
    if (choice.kind == ProgramFolderKind::UserData &&
        !QDir().mkpath(QString::fromStdString(choice.folder))) {
        facts.dataFolder.writable = false;
        choice = chooseProgramFolder(facts);
    }
    if (choice.kind == ProgramFolderKind::None) {
        std::string text = choice.problem;
        for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
            text.erase(at, 1);
        }
        std::cerr << text << std::endl;
        endProcessWith(1);
    }
    programFolder_ = choice.folder;
    return *programFolder_;
}

std::string QtAppServices::exeName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

std::string QtAppServices::exePath() {
    return QCoreApplication::applicationFilePath().toStdString();
}

bool QtAppServices::setCurrentDirectory(const std::string& folder) {
    return QDir::setCurrent(QString::fromStdString(folder));
}

std::vector<std::uint8_t> QtAppServices::loadResource(const std::string& name,
                                                      const std::string& type) {
    const QResource resource(QString::fromStdString(":/" + type + "/" + name));
    if (!resource.isValid() || resource.data() == nullptr) { // none, or a folder
        return {};
    }
    // A resource stored as it is is copied once, straight from the program's image.
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(resource.data());
        std::vector<std::uint8_t> copy(bytes, bytes + resource.size());
        releaseImagePages(bytes, copy.size());
        return copy;
    }
    const QByteArray bytes = resource.uncompressedData();
    return {bytes.begin(), bytes.end()};
}

namespace {

/// `r` as the program keeps a screen's rectangle: Qt's logical pixels, one to the logical pixel.
ScreenRect screenRect(const QRect& r) {
    return ScreenRect{PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                      1.0};
}

} // namespace

std::optional<ScreenRect> QtAppServices::workArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    const QRect area = screen->availableGeometry();
    if (area.isEmpty()) {
        return std::nullopt;
    }
    return screenRect(area);
}

std::vector<ScreenRect> QtAppServices::screens() {
    std::vector<ScreenRect> all;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (!screen->geometry().isEmpty()) {
            all.push_back(screenRect(screen->geometry()));
        }
    }
    return all;
}

double QtAppServices::screenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<double>(screen->geometry().width()) * kTwipsPerPixel : 0.0;
}

double QtAppServices::screenHeightTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<double>(screen->geometry().height()) * kTwipsPerPixel : 0.0;
}

void QtAppServices::processEvents() {
    // Without a display, serving its events would only end the process again.
    if (QtShutdownRequests::displayLost()) {
        return;
    }
    QCoreApplication::processEvents();
}

void QtAppServices::endProcess() {
    endProcessWith(0);
}

void QtAppServices::endProcessWith(int status) {
    // No destructor runs after this: give the lock back now rather than leaving a
    // stale one for the next start to clear.
    if (lock_ && lock_->isLocked()) {
        lock_->unlock();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace ticker
