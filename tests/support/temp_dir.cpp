/*
 * Gives tests a private folder and file helpers. `TempDir` makes a randomly named folder that only
 * its owner may use, in a memory-backed or temporary base. On destruction it first gives the owner
 * back the rights a test took away, then removes the whole tree. `HeldReader` keeps a file open
 * the way another program might, and reads it from the start on each call. The free functions
 * probe whether symbolic links can be made, and read or write whole files in binary mode.
 */
#include "tests/support/temp_dir.h"

#include "platform/native_path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ticker::test {

namespace fs = std::filesystem;

namespace {

/// The folder a `TempDir` of `storage` is made in.
fs::path baseFolder(TempStorage storage) {
#ifndef _WIN32
    // Memory storage is used only when /dev/shm is a folder this process may write into and enter;
    // otherwise it falls through to the temporary folder.
    if (storage == TempStorage::Memory) {
        const fs::path memory = "/dev/shm";
        std::error_code ec;
        if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK | X_OK) == 0) {
            return memory;
        }
    }
#else
    (void)storage;
#endif
    return fs::temp_directory_path();
}

} // namespace

TempDir::TempDir(TempStorage storage) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread, so folders made in a row or by parallel threads do not repeat a
    // sequence.
    thread_local std::mt19937 random{std::random_device{}()};
    // The range stops two short of the array's size so the terminating NUL is never picked: 63
    // bytes give indices 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    const fs::path base = baseFolder(storage);
    // create_directory returns false with no error when the name is taken, and the loop then tries
    // another name. A real error stops the loop, as do 100 collisions, and both end in the throw
    // below.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "ticker-test-";
        for (int i = 0; i < 6; ++i) {
            name += kLetters[pick(random)];
        }
        std::error_code ec;
        if (fs::create_directory(base / name, ec)) {
            // The owner's only, as mkdtemp makes it.
            fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace, ec);
            // A folder whose path programPath cannot give is removed again before the throw, so
            // nothing is left behind.
            const auto path = programPath(base / name);
            if (!path) {
                fs::remove(base / name, ec);
                throw std::runtime_error("the temporary folder's name does not fit the system "
                                         "code page");
            }
            path_ = *path;
            return;
        }
        if (ec) {
            break;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // What a test made read-only (a file, a folder) goes too.
    const fs::path root = nativePath(path_);
    std::error_code ignored;
    // The root gets its rights back first, so it can be listed.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because fs::permissions follows them, and would otherwise change
        // rights on whatever they point to.
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ignored);
            if (it->is_directory(ignored)) {
                // The right to enter a folder is added before the iterator moves on, so the
                // iterator can descend into it.
                fs::permissions(it->path(), fs::perms::owner_exec, fs::perm_options::add, ignored);
            }
        }
    }
    // Errors are ignored, so a failed removal never throws from a destructor.
    fs::remove_all(root, ignored);
}

#ifdef _WIN32

HeldReader::HeldReader(const std::string& path) {
    const HANDLE file =
        ::CreateFileW(nativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    handle_ = file;
}

HeldReader::~HeldReader() {
    close();
}

std::string HeldReader::readAll() {
    std::string bytes;
    LARGE_INTEGER start{};
    // Each call rewinds to the start. A closed reader, or one that fails to seek, gives an empty
    // string.
    if (handle_ == nullptr || !::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
        return bytes;
    }
    char buffer[4096];
    DWORD read = 0;
    // The loop stops at end of file (zero bytes read) or on a failed read, and keeps what it read
    // before.
    while (::ReadFile(handle_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

void HeldReader::close() {
    // Swapping in nullptr makes a second close, or a close after the destructor's, a no-op.
    if (void* const handle = std::exchange(handle_, nullptr)) {
        ::CloseHandle(handle);
    }
}

#else

HeldReader::HeldReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw std::runtime_error("cannot open " + path);
    }
}

HeldReader::~HeldReader() {
    close();
}

std::string HeldReader::readAll() {
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    off_t at = 0;
    // pread takes the offset explicitly, so each call starts at byte 0 without moving the
    // descriptor's position. The loop stops at end of file or on the first error.
    while (fd_ >= 0 && (n = ::pread(fd_, buffer, sizeof buffer, at)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return bytes;
}

void HeldReader::close() {
    if (const int fd = std::exchange(fd_, -1); fd >= 0) {
        ::close(fd);
    }
}

#endif

std::optional<std::string> noSymbolicLinks(const std::string& folder) {
    const fs::path link = nativePath(folder) / "probe-link";
    std::error_code error;
    // The target need not exist; only whether the link itself can be made is tested. A failure to
    // remove the link afterwards is ignored.
    fs::create_symlink("target", link, error);
    if (error) {
        return "no symbolic links here: " + error.message();
    }
    fs::remove(link, error);
    return std::nullopt;
}

std::string readFile(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the iterator range is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends as given, and trunc drops any old content.
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace ticker::test
