#pragma once

// WAVE files for the sound libraries' tests, made byte by byte.

#include <cstdint>
#include <string>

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

} // namespace ticker::test
