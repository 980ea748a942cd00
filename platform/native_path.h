#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ticker {

// The program's paths are byte strings, as the platform gives them (`AppServices`): on POSIX
// the file system's own bytes; on Windows text in the system code page, the one the Windows
// "A" functions and the C runtime's narrow file functions (fopen) take. The C++ library's
// path holds UTF-16 on Windows and converts a byte string by rules of its own (the C
// runtime's character type), which are not the system code page's: every path that reaches
// std::filesystem goes through these two.

/// The path that the program's byte string `path` names.
std::filesystem::path nativePath(const std::string& path);

/// `path` as the program's byte string; nothing when one of its characters has no place in
/// the system code page (Windows only).
std::optional<std::string> programPath(const std::filesystem::path& path);

} // namespace ticker
