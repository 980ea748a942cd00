/*
 * Reads a RIFF WAVE file held in memory, without copying it. parseWave walks the chunk list and
 * keeps views of the first "fmt " chunk and the first "data" chunk. It then hands the format bytes
 * to readFormat, which decodes the little-endian fields, resolves the extensible format to its
 * sub-format's tag and applies the limits. The resulting WaveSound holds views into the caller's
 * bytes, so those bytes must outlive it.
 */
#include "platform/wave_format.h"

#include "platform/sound_library.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace ticker {

namespace {

// These are offsets and sizes in bytes, as laid out by the RIFF and WAVE formats.
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kFormatBytes = 16;
/// The extensible format: its extension's size field, and the whole chunk with the extension.
constexpr std::size_t kExtensionSizeAt = 16;
constexpr std::size_t kExtensionBytes = 22;
constexpr std::size_t kExtensibleFormatBytes = 40;
/// A sub-format names a coding by its tag in its first four bytes; the other twelve are fixed.
constexpr std::size_t kSubFormatAt = 24;
constexpr std::uint8_t kSubFormatSuffix[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                               0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Assembles the value from the highest byte down. The bytes 10 27 at `at` give 0x2710, which is
// 10000. The caller has to make sure bytes from at to at+size-1 exist.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

bool pcmSampleBits(std::uint16_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/// The format of a "fmt " chunk's bytes; nothing when it is no format the libraries read.
std::optional<WaveFormat> readFormat(std::string_view chunk) {
    if (chunk.size() < kFormatBytes) {
        return std::nullopt;
    }
    WaveFormat format;
    // Offset 8, the average bytes per second, is not read, because nothing here uses it.
    format.encoding = static_cast<std::uint16_t>(littleEndian(chunk, 0, 2));
    format.channels = static_cast<std::uint16_t>(littleEndian(chunk, 2, 2));
    format.rate = littleEndian(chunk, 4, 4);
    format.blockAlign = static_cast<std::uint16_t>(littleEndian(chunk, 12, 2));
    format.bits = static_cast<std::uint16_t>(littleEndian(chunk, 14, 2));
    if (format.encoding == wave_encoding::Extensible) {
        // The sub-format's first four bytes must fit a 16-bit tag, and its other twelve must match
        // kSubFormatSuffix exactly, or the file is refused.
        if (chunk.size() < kExtensibleFormatBytes ||
            littleEndian(chunk, kExtensionSizeAt, 2) < kExtensionBytes ||
            littleEndian(chunk, kSubFormatAt, 4) > 0xFFFF ||
            std::memcmp(chunk.data() + kSubFormatAt + 4, kSubFormatSuffix,
                        sizeof kSubFormatSuffix) != 0) {
            return std::nullopt;
        }
        format.extensible = true;
        // From here on, encoding holds the sub-format's tag, so the checks below and pcm() judge
        // the real coding and never the extensible tag itself.
        format.encoding = static_cast<std::uint16_t>(littleEndian(chunk, kSubFormatAt, 4));
        format.validBits = static_cast<std::uint16_t>(littleEndian(chunk, 18, 2));
        format.channelMask = littleEndian(chunk, 20, 4);
    }
    // Because blockAlign is checked to be nonzero here, parseWave can use it as a divisor when it
    // trims the samples.
    if (format.encoding == 0 || format.channels == 0 || format.channels > kMaxWaveChannels ||
        format.rate == 0 || format.rate > kMaxWaveRate || format.blockAlign == 0) {
        return std::nullopt;
    }
    if (format.pcm() &&
        (!pcmSampleBits(format.bits) || format.blockAlign != format.channels * format.bits / 8)) {
        return std::nullopt;
    }
    return format;
}

} // namespace

std::int32_t parseWave(std::string_view bytes, WaveSound& sound) {
    if (bytes.size() < kRiffHeaderBytes || bytes.substr(0, 4) != "RIFF" ||
        bytes.substr(8, 4) != "WAVE") {
        return sound_error::FileFormat;
    }
    std::optional<std::string_view> formatChunk;
    std::optional<std::string_view> dataChunk;
    // The loop stops when fewer than 8 bytes remain for a chunk header. Since body is at most
    // bytes.size(), the subtraction below never wraps.
    for (std::size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = littleEndian(bytes, at + 4, 4);
        const std::size_t body = at + kChunkHeaderBytes;
        const std::string_view chunk = bytes.substr(body, size); // cut at the file's end
        if (id == "fmt " && !formatChunk) {
            formatChunk = chunk;
        } else if (id == "data" && !dataChunk) {
            dataChunk = chunk;
        }
        // A chunk that reaches or passes the file's end is the last one. Checking this before
        // stepping on keeps at within the file.
        if (size >= bytes.size() - body) {
            break; // the last chunk
        }
        // An odd-sized chunk is followed by one pad byte. A 7-byte chunk at body 20 therefore
        // moves the walk to 28.
        at = body + size + (size % 2);
    }
    if (!formatChunk || !dataChunk) {
        return sound_error::FileFormat;
    }
    const std::optional<WaveFormat> format = readFormat(*formatChunk);
    if (!format) {
        return sound_error::FileFormat;
    }
    std::string_view samples = *dataChunk;
    if (format->pcm()) {
        // Drops a trailing part frame. With 4-byte frames, 1001 data bytes become 1000.
        samples = samples.substr(0, samples.size() - samples.size() % format->blockAlign);
    }
    sound = WaveSound{*format, samples, bytes};
    return sound_error::Ok;
}

} // namespace ticker
