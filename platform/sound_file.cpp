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

std::int32_t soundFilePart(const std::string& path, std::uint64_t offset, std::uint64_t length,
                           SoundFilePart& part) {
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
    part.bytes = (length == 0 || length > available) ? available : length;
    part.whole = offset == 0 && part.bytes == size;
    if (part.bytes > kMaxFileBytes) {
        return sound_error::Memory;
    }
    return part.bytes == 0 ? sound_error::FileFormat : sound_error::Ok;
}

std::int32_t readSoundFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count,
                                std::string& bytes) {
    std::ifstream in(nativePath(path), std::ios::binary);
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
