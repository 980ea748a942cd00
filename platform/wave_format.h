#pragma once

#include <cstdint>
#include <string_view>

namespace ticker {

/// How a WAVE file's samples are coded: the format tag of its "fmt " chunk, or, for a file
/// in the extensible format, the tag its sub-format names.
namespace wave_encoding {
inline constexpr std::uint16_t Pcm = 1;       ///< integer samples, 8-bit unsigned, wider signed
inline constexpr std::uint16_t IeeeFloat = 3; ///< floating-point samples
inline constexpr std::uint16_t Extensible = 0xFFFE; ///< the tag of the extensible format itself
} // namespace wave_encoding

/// Limits every sound library here keeps to, whatever the coding.
inline constexpr std::uint16_t kMaxWaveChannels = 8;
inline constexpr std::uint32_t kMaxWaveRate = 384000;

/// The format of a WAVE file's samples, as its "fmt " chunk gives it.
struct WaveFormat {
    std::uint16_t encoding = 0; ///< a `wave_encoding` tag
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;       ///< frames per second
    std::uint16_t blockAlign = 0; ///< bytes per frame (per block of a compressed coding)
    std::uint16_t bits = 0;       ///< bits per sample as stored
    /// Given in the extensible format, with these two fields of its extension.
    bool extensible = false;
    std::uint16_t validBits = 0;
    std::uint32_t channelMask = 0;

    bool pcm() const { return encoding == wave_encoding::Pcm; }
};

/// A WAVE file read by `parseWave`: views into the bytes it was given, valid as long as they.
struct WaveSound {
    WaveFormat format;
    /// The data chunk: no further than the file's end; for PCM, in whole frames.
    std::string_view samples;
    /// The whole file, for a platform that decodes another coding itself.
    std::string_view file;
};

/// Reads the RIFF WAVE file `bytes`: the first "fmt " chunk and the first "data" chunk, in
/// whichever order they come, other chunks passed over (each padded to an even size); a
/// chunk that runs past the file's end is taken to the end. Returns `sound_error::Ok` with
/// `sound` set, or `sound_error::FileFormat` for anything that is no such file: not RIFF
/// WAVE, no "fmt " or no "data" chunk, a "fmt " chunk too short for its format, no channels
/// or more than 8, a rate of 0 or above 384 kHz, no block size, an extensible format whose
/// extension is cut short or names no coding; and for PCM a sample size other than 8, 16,
/// 24 or 32 bits or a block size that is not one frame's. Other codings are read but not
/// checked further: a platform plays them or refuses them with `FileFormat`.
std::int32_t parseWave(std::string_view bytes, WaveSound& sound);

} // namespace ticker
