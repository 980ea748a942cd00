#pragma once

#include <cstddef>
#include <string>

namespace ticker {

/// The profile-string functions over INI files, with the behaviour of the Windows
/// functions GetPrivateProfileString and WritePrivateProfileString, so that files
/// written on either system read the same:
/// sections "[Name]" and keys "Key=Value" are matched without regard to ASCII
/// case, blanks around names and values are ignored, a value in matching quotes
/// loses them, and lines are ended by CR LF or LF.

/// The value of `key` in `section` of the file at `path`, cut to `bufferSize - 1`
/// characters; `defaultValue` (cut the same way) when the file, the section or
/// the key is missing.
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferSize,
                                    const std::string& path);

/// Sets `key` in `section` to `value`. An existing key is rewritten in place; a new
/// key is added after the last line of its section; a missing section is added at
/// the end of the file, a missing file is created. Every other byte of the file is
/// kept. The new file is written beside the old one and renamed over it, so the
/// file is always either the old or the new one, whole. Returns false when the
/// file cannot be written (nothing is changed then).
bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path);

} // namespace ticker
