#pragma once

#include <cstdint>
#include <string>

namespace ticker {

/// The part of a file that a sound stream is opened on.
struct SoundFilePart {
    std::uint64_t bytes = 0; ///< how many bytes there are to read
    bool whole = false;      ///< they are the whole file
};

/// The sound libraries' rules for the part of a file that a stream is opened on: `length`
/// bytes (0: to the file's end, and no further than it) from `offset`. On success
/// (`sound_error::Ok`) `part` says what to read. Otherwise the library's error code:
/// `FileOpen` for a missing file, one that is not a plain file or whose size cannot be read;
/// `FileFormat` for an offset past the end or nothing to read; `Memory` for more than the
/// libraries hold (64 MiB).
std::int32_t soundFilePart(const std::string& path, std::uint64_t offset, std::uint64_t length,
                           SoundFilePart& part);

/// Reads `count` bytes from `offset` of the file at `path` into `bytes`: `sound_error::Ok`,
/// or `FileOpen` when they cannot be read.
std::int32_t readSoundFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count,
                                std::string& bytes);

} // namespace ticker
