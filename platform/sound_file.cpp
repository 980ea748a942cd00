/*
 * Reads the slice of a file that a sound stream opens, checking in turn that the path names a
 * plain file, that its size can be read, that the offset is within it and that the slice is
 * neither too large nor empty, and only then opening and reading it.
 */
#include "platform/sound_file.h"

#include "platform/native_path.h"
#include "platform/sound_library.h"

#include <filesystem>
#include <fstream>

namespace ticker {

namespace {

/// Files beyond this size are refused rather than held in memory.
constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;

} // namespace

std::int32_t readSoundFilePart(const std::string& path, std::uint64_t offset, std::uint64_t length,
                               std::string& bytes) {
    const std::filesystem::path file = nativePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return sound_error::FileOpen;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        return sound_error::FileOpen;
    }
    if (offset > size) {
        return sound_error::FileFormat;
    }
    const std::uint64_t available = size - offset;
    // A length of 0, or one reaching past the end, is cut to what remains: a 100-byte file read
    // from offset 40 with length 0 or 500 gives 60 bytes, and offset 100 gives 0, which is refused
    // below.
    const std::uint64_t count = (length == 0 || length > available) ? available : length;
    if (count > kMaxFileBytes) {
        return sound_error::Memory;
    }
    if (count == 0) {
        return sound_error::FileFormat;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
        return sound_error::FileOpen;
    }
    bytes.resize(static_cast<std::size_t>(count));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(count))) {
        return sound_error::FileOpen;
    }
    return sound_error::Ok;
}

} // namespace ticker
