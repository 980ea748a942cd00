#pragma once

#include <string>
#include <string_view>

namespace ticker {

/// Replaces the file at `path` with `bytes`: writes a temporary file in the same
/// folder, flushes it to disk and renames it over `path`. On any failure the old
/// file stays as it was, the temporary file is removed and false is returned. A file
/// without its owner's write permission is left alone (false), even for root.
/// With `flush` false the data is not forced to disk first: for a file that only has to be
/// whole while the program runs (a crash may leave it empty after a power cut).
bool replaceFileAtomically(const std::string& path, std::string_view bytes, bool flush = true);

/// The whole content of the file at `path`; nothing when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace ticker
