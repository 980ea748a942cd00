#pragma once

#include <optional>
#include <string>

namespace ticker::test {

/// A fresh folder under the system's temporary folder, removed with everything
/// in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

/// Why symbolic links cannot be made in `folder`; nothing when they can. (On Windows they
/// need a privilege, and the C++ library there makes none.) A test of links skips with it.
std::optional<std::string> noSymbolicLinks(const std::string& folder);

/// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Writes `bytes` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& bytes);

} // namespace ticker::test
