#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ticker {

/// Replaces the file at `path` (a path of the program's, see native_path.h) with `bytes`:
/// writes a temporary file in the same folder, named `path` + "." + six letters or digits,
/// flushes it to disk and renames it over `path`. On any failure the old file stays as it
/// was, the temporary file is removed and false is returned: a full disk, a folder that is
/// read-only or gone, and on POSIX a write past the process's file-size limit (the first
/// replacement makes SIGXFSZ ignored, so that the limit fails the write and does not end the
/// program). A file without its owner's write permission (on Windows: a read-only file) is
/// left alone (false), even for root.
/// When `path` is a symbolic link, the file it leads to is replaced and the link stays.
/// Windows refuses to replace a file that another program holds open without sharing its
/// deletion (a virus scanner, an indexer, a reader): the rename is tried again for about a
/// second, and then fails as above.
/// With `flush` false the data is not forced to disk first: for a file that only has to be
/// whole while the program runs (a crash may leave it empty after a power cut).
bool replaceFileAtomically(const std::string& path, std::string_view bytes, bool flush = true);

/// Removes from `folder` the temporary files that a replacement of one of the files
/// `names` left behind when it was cut short (the process killed midway): regular
/// files named as `replaceFileAtomically` names them, last written before `before`.
/// Anything else, a younger file included, is left alone. Returns how many went.
int removeLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names,
                              std::filesystem::file_time_type before);

/// The whole content of the file at `path`; nothing when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace ticker
