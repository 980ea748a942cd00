#pragma once

#include <string>

namespace ticker {

/// The path of the program's file `name` in `programFolder`, composed afresh at each use.
inline std::string programFile(const std::string& programFolder, const std::string& name) {
    return programFolder + "/" + name;
}

/// True when a file (not a folder) exists at `path`.
bool FExists(const std::string& path);

/// Writes `text` to `path` as text with CR LF line ends: `text` is split at every
/// line feed (the text after the last one is a line too, even when empty; an empty
/// `text` has no lines), each line loses every carriage return and is written with
/// CR LF. The file is replaced whole or not at all; false when it could not be.
bool CreateNewTextFile(const std::string& text, const std::string& path);

/// The bytes `CreateNewTextFile` writes for `text`.
std::string crlfText(const std::string& text);

} // namespace ticker
