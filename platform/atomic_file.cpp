#include "platform/atomic_file.h"

#include "platform/native_path.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <random>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ticker {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTemporarySuffixLength = 6; // the six X of mkstemp's pattern
constexpr int kMostLinksFollowed = 40;

/// Where a write to `path` lands: the file its chain of symbolic links ends at (a link
/// relative to its own folder), or `path` itself.
fs::path writeTarget(fs::path path) {
    std::error_code ec;
    for (int hop = 0; hop < kMostLinksFollowed && fs::is_symlink(path, ec); ++hop) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool isTemporaryName(std::string_view name, std::string_view of) {
    if (name.size() != of.size() + 1 + kTemporarySuffixLength || name.substr(0, of.size()) != of ||
        name[of.size()] != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(of.size() + 1);
    return std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

#ifdef _WIN32

/// A replacement that finds the file held by another program (a virus scanner, an indexer,
/// a reader that did not share deletion) tries again this often, this far apart: about a
/// second in all.
constexpr int kReplaceTries = 20;
constexpr DWORD kReplacePauseMs = 50;
constexpr int kTemporaryNameTries = 100;

/// The errors of a replacement that another handle on the file causes, and that go away
/// when it closes.
bool heldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

/// A new file named `path` + "." + six letters or digits, as mkstemp names it, open for
/// writing and shared with nobody; its name in `temp`. INVALID_HANDLE_VALUE when none
/// could be made.
HANDLE createTemporary(const std::wstring& path, std::wstring& temp) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temp = path + L".";
        for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
            temp += static_cast<wchar_t>(kLetters[pick(random)]);
        }
        const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

/// Moves `temp` over `path`, trying again while another program holds `path`.
bool moveOver(const std::wstring& temp, const std::wstring& path, bool flush) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0);
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temp.c_str(), path.c_str(), flags)) {
            return true;
        }
        if (attempt == kReplaceTries || !heldByAnother(::GetLastError())) {
            return false;
        }
        ::Sleep(kReplacePauseMs);
    }
}

bool replaceFile(const fs::path& target, std::string_view bytes, bool flush) {
    const std::wstring& path = target.native();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    // A file the user made read-only stays as it is.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }

    std::wstring temp;
    const HANDLE file = createTemporary(path, temp);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = writeAll(file, bytes) && (!flush || ::FlushFileBuffers(file));
    ok = ::CloseHandle(file) && ok;
    ok = ok && moveOver(temp, path, flush);
    if (!ok) {
        ::DeleteFileW(temp.c_str());
    }
    return ok;
}

#else

/// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default
/// ends the process. Every file of the program is written here, and such a write is a failed
/// one, as on a full disk: the signal is ignored from the first replacement on (unless the
/// program has a handler of its own for it), so that the write ends with EFBIG instead.
void ignoreFileSizeSignal() {
    static const bool ignored = [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            return false;
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }();
    static_cast<void>(ignored);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool replaceFile(const fs::path& target, std::string_view bytes, bool flush) {
    ignoreFileSizeSignal();
    const std::string& path = target.native();
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return false;
    }
    // A file the user made read-only stays as it is, whoever runs the program.
    if (exists && ((existing.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)) {
        return false;
    }

    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 || !exists;
    ok = ok && writeAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

#endif

} // namespace

int removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names,
                              fs::file_time_type before) {
    std::error_code ec;
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(nativePath(folder), ec)) {
        const std::optional<std::string> name = programPath(entry.path().filename());
        const bool ours = name && std::any_of(names.begin(), names.end(), [&](const auto& of) {
                              return isTemporaryName(*name, of);
                          });
        std::error_code entryError;
        if (!ours || !entry.is_regular_file(entryError) || entry.is_symlink(entryError) ||
            entry.last_write_time(entryError) >= before || entryError) {
            continue;
        }
        if (fs::remove(entry.path(), entryError)) {
            ++removed;
        }
    }
    return removed;
}

bool replaceFileAtomically(const std::string& requested, std::string_view bytes, bool flush) {
    return replaceFile(writeTarget(nativePath(requested)), bytes, flush);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    const fs::path file = nativePath(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace ticker
