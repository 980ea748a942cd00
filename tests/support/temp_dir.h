#pragma once

#include <optional>
#include <string>

namespace ticker::test {

/// Where a `TempDir` lies.
enum class TempStorage {
    Temporary, ///< the system's temporary folder
    /// A folder in memory where the system has one (/dev/shm on Linux), else the temporary
    /// folder: there the program's files are written the same way, but a flush to disk costs
    /// nothing (a test of thousands of downloads).
    Memory,
};

/// A fresh folder under the system's temporary folder (or in memory), removed with
/// everything in it when the object goes.
class TempDir {
  public:
    explicit TempDir(TempStorage storage = TempStorage::Temporary);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

/// Another program's reader holding a file open, as a virus scanner, an indexer or an
/// editor may while the ticker replaces the file: on Windows it shares reading and writing
/// but not deletion, as the C library's fopen and most programs open a file.
class HeldReader {
  public:
    /// Opens `path` for reading; throws when it cannot.
    explicit HeldReader(const std::string& path);
    ~HeldReader();
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;

    /// What the reader reads from the start of the file it holds.
    std::string readAll();
    /// Lets the file go (at once, also from another thread than the one that opened it).
    void close();

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

/// Why symbolic links cannot be made in `folder`; nothing when they can. (On Windows they
/// need a privilege, and the C++ library there makes none.) A test of links skips with it.
std::optional<std::string> noSymbolicLinks(const std::string& folder);

/// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Writes `bytes` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& bytes);

} // namespace ticker::test
