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

#include <cstdio>
#include <iostream>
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

std::string withoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

bool canWrite(const std::string& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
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

std::string chooseProgramFolder(const std::string& exeFolder, bool exeFolderWritable,
                                const std::string& dataFolder) {
    if (exeFolderWritable) {
        return withoutTrailingSeparator(exeFolder);
    }
    const std::string folder = withoutTrailingSeparator(dataFolder);
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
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
    if (!programFolder_) {
        const std::string exeFolder = QCoreApplication::applicationDirPath().toStdString();
        programFolder_ = chooseProgramFolder(exeFolder, canWrite(exeFolder), userDataFolder());
    }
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
        return {bytes, bytes + resource.size()};
    }
    const QByteArray bytes = resource.uncompressedData();
    return {bytes.begin(), bytes.end()};
}

std::optional<PixelRect> QtAppServices::workArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    const QRect area = screen->availableGeometry();
    if (area.isEmpty()) {
        return std::nullopt;
    }
    return PixelRect{area.left(), area.top(), area.left() + area.width(),
                     area.top() + area.height()};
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
    // No destructor runs after this: give the lock back now rather than leaving a
    // stale one for the next start to clear.
    if (lock_ && lock_->isLocked()) {
        lock_->unlock();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace ticker
