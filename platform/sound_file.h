#pragma once

#include <cstdint>
#include <string>

namespace ticker {

/// Reads the part of a file that a sound stream is opened on into `bytes`: `length` bytes
/// (0: to the file's end, and no further than it) from `offset`. Returns `sound_error::Ok`,
/// or the sound library's error code: `FileOpen` for a missing file, one that is not a plain
/// file, or one whose size or bytes cannot be read; `FileFormat` for an offset past the end
/// or nothing to read; `Memory` for more than a stream holds (64 MiB).
std::int32_t readSoundFilePart(const std::string& path, std::uint64_t offset, std::uint64_t length,
                               std::string& bytes);

} // namespace ticker
