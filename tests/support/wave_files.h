#pragma once

// WAVE files for the sound libraries' tests, made byte by byte.

#include <cstdint>
#include <string>
#include <vector>

namespace ticker::test {

/// Appends the `bytes` low bytes of `value` to `out`, least significant first.
inline void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

/// A WAVE file of format `tag` (1: PCM) holding `samples` (already in the file's sample
/// format).
inline std::string wavFile(const std::string& samples, std::uint32_t rate, std::uint16_t channels,
                           std::uint16_t bits, std::uint16_t tag = 1) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    std::string file = "RIFF";
    putLe(file, static_cast<std::uint32_t>(36 + samples.size()), 4);
    file += "WAVEfmt ";
    putLe(file, 16, 4);
    putLe(file, tag, 2);
    putLe(file, channels, 2);
    putLe(file, rate, 4);
    putLe(file, rate * blockAlign, 4);
    putLe(file, blockAlign, 2);
    putLe(file, bits, 2);
    file += "data";
    putLe(file, static_cast<std::uint32_t>(samples.size()), 4);
    return file + samples;
}

/// A RIFF chunk: its id, its size and `body`, padded to an even size.
inline std::string riffChunk(const std::string& id, const std::string& body) {
    std::string chunk = id;
    putLe(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk += body;
    if (body.size() % 2 != 0) {
        chunk += '\0';
    }
    return chunk;
}

/// A RIFF WAVE file of `chunks` (each made by `riffChunk`), in their order.
inline std::string riffWave(const std::string& chunks) {
    std::string file = "RIFF";
    putLe(file, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    return file + "WAVE" + chunks;
}

/// The body of a "fmt " chunk in the extensible format: `channels` of `bits` at `rate`, one
/// frame a block, the sub-format naming the coding `subFormatTag` (1: PCM, 3: floating point).
inline std::string extensibleFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                    std::uint16_t subFormatTag, std::uint32_t channelMask = 3) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    std::string format;
    putLe(format, 0xFFFE, 2);
    putLe(format, channels, 2);
    putLe(format, rate, 4);
    putLe(format, rate * blockAlign, 4);
    putLe(format, blockAlign, 2);
    putLe(format, bits, 2);
    putLe(format, 22, 2);
    putLe(format, bits, 2);
    putLe(format, channelMask, 4);
    putLe(format, subFormatTag, 4);
    return format + std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
}

/// 16-bit stereo samples, none silent, that never repeat within the clip: frame i holds
/// i + 1000 on the left and its negation on the right, so that a recording tells which
/// frames of the clip reached the sound server.
inline std::string clipSamples(int frames) {
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        const auto left = static_cast<std::int16_t>(1000 + i);
        putLe(samples, static_cast<std::uint16_t>(left), 2);
        putLe(samples, static_cast<std::uint16_t>(-left), 2);
    }
    return samples;
}

/// A short alert in the program's own format (16-bit stereo at 44.1 kHz), for a fake
/// program's "BREAKINGNEWS" sound resource.
inline std::vector<std::uint8_t> alertResource() {
    const std::string file = wavFile(clipSamples(10), 44100, 2, 16);
    return {file.begin(), file.end()};
}

} // namespace ticker::test
