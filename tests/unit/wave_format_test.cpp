/*
 * Tests parseWave on RIFF WAVE bytes built by the test helpers. The format and data chunks may
 * come in any order among other chunks, and both plain and extensible format chunks are read. PCM
 * and floating-point codings are accepted. Layouts that are malformed, out of range or of an
 * unknown coding return sound_error::FileFormat. On success the WaveSound holds the file's bytes,
 * the format as stated and the sample bytes.
 */
#include "platform/wave_format.h"

#include "platform/sound_library.h"
#include "tests/support/wave_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ticker {
namespace {

using test::clipSamples;
using test::extensibleFormat;
using test::putLe;
using test::riffChunk;
using test::riffWave;
using test::wavFile;

/// The body of a plain "fmt " chunk.
std::string plainFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits, std::uint16_t blockAlign) {
    // Fields go in little-endian order, 16 bytes in all: coding tag, channels, rate, bytes per
    // second, block size and bits per sample.
    std::string format;
    putLe(format, tag, 2);
    putLe(format, channels, 2);
    putLe(format, rate, 4);
    // The byte rate is the rate times the block size given, so a block size that disagrees with
    // channels and bits still yields a self-consistent chunk. The refused case needs exactly that
    // mismatch.
    putLe(format, rate * blockAlign, 4);
    putLe(format, blockAlign, 2);
    putLe(format, bits, 2);
    return format;
}

TEST(ParseWave, ReadsTheSoundOfAWaveFileWhateverItsChunksAndRefusesEverythingElse) {
    const std::string samples = clipSamples(10); // 40 bytes of 16-bit stereo
    const std::string plain = wavFile(samples, 22050, 2, 16);
    // A block of 4 bytes is two channels of 2 bytes, matching the 16-bit stereo samples.
    const std::string pcmFormat = plainFormat(1, 2, 22050, 16, 4);
    const std::string data = riffChunk("data", samples);

    struct Case {
        const char* name;
        std::string bytes;
        /// The coding and the samples read; nothing: `FileFormat`.
        std::optional<std::uint16_t> encoding;
        std::string samples;
    };
    // Cases up to the blank line must parse. Those after it must be refused, so their sample text
    // is empty and unused.
    const Case cases[] = {
        {"plain PCM", plain, wave_encoding::Pcm, samples},
        {"a chunk of odd size before, one after",
         riffWave(riffChunk("LIST", "abc") + riffChunk("fmt ", pcmFormat) + data +
                  riffChunk("junk", "x")),
         wave_encoding::Pcm, samples},
        {"the data before the format", riffWave(data + riffChunk("fmt ", pcmFormat)),
         wave_encoding::Pcm, samples},
        {"the first of two data chunks",
         riffWave(riffChunk("fmt ", pcmFormat) + data + riffChunk("data", "xxxx")),
         wave_encoding::Pcm, samples},
        {"the data cut short, taken in whole frames", plain.substr(0, plain.size() - 3),
         wave_encoding::Pcm, samples.substr(0, samples.size() - 4)},
        {"no samples", wavFile("", 44100, 2, 16), wave_encoding::Pcm, ""},
        {"8-bit mono", wavFile(std::string(7, '\x80'), 8000, 1, 8), wave_encoding::Pcm,
         std::string(7, '\x80')},
        {"24-bit stereo", wavFile(std::string(12, 'a'), 48000, 2, 24), wave_encoding::Pcm,
         std::string(12, 'a')},
        {"8 channels", wavFile(std::string(16, 'a'), 44100, 8, 16), wave_encoding::Pcm,
         std::string(16, 'a')},
        {"the extensible format holding PCM",
         riffWave(riffChunk("fmt ", extensibleFormat(2, 44100, 16, 1)) + data), wave_encoding::Pcm,
         samples},
        {"floating point, read for a platform to decide",
         wavFile(std::string(8, '\0'), 44100, 1, 32, 3), wave_encoding::IeeeFloat,
         std::string(8, '\0')},
        {"the extensible format holding floating point",
         riffWave(riffChunk("fmt ", extensibleFormat(1, 44100, 32, 3)) +
                  riffChunk("data", std::string(4, '\0'))),
         wave_encoding::IeeeFloat, std::string(4, '\0')},

        {"a block size that is not one frame's",
         riffWave(riffChunk("fmt ", plainFormat(1, 2, 22050, 16, 3)) + data), std::nullopt, ""},
        {"12-bit samples", wavFile(samples, 44100, 2, 12), std::nullopt, ""},
        {"no block size", wavFile(std::string(8, '\0'), 44100, 1, 4, 2), std::nullopt, ""},
        {"no channels", wavFile(samples, 44100, 0, 16), std::nullopt, ""},
        {"9 channels", wavFile(std::string(18, 'a'), 44100, 9, 16), std::nullopt, ""},
        {"a rate of 0", wavFile(samples, 0, 2, 16), std::nullopt, ""},
        {"a rate above 384 kHz", wavFile(samples, 400000, 2, 16), std::nullopt, ""},
        {"a format of no coding", wavFile(samples, 44100, 2, 16, 0), std::nullopt, ""},
        {"a format chunk too short", riffWave(riffChunk("fmt ", pcmFormat.substr(0, 14)) + data),
         std::nullopt, ""},
        {"the extensible format cut short",
         riffWave(riffChunk("fmt ", extensibleFormat(2, 44100, 16, 1).substr(0, 24)) + data),
         std::nullopt, ""},
        {"the extensible format naming no coding it knows",
         riffWave(riffChunk("fmt ", extensibleFormat(2, 44100, 16, 1).substr(0, 28) +
                                        std::string(12, 'x')) +
                  data),
         std::nullopt, ""},
        {"no data chunk", riffWave(riffChunk("fmt ", pcmFormat)), std::nullopt, ""},
        {"no format chunk", riffWave(data), std::nullopt, ""},
        {"the header only", plain.substr(0, 30), std::nullopt, ""},
        {"RIFF but not WAVE", std::string("RIFF\x04\0\0\0AVI ", 12), std::nullopt, ""},
        {"text", "This is not a sound file at all.\r\n", std::nullopt, ""},
        {"nothing", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        // On refusal only the status code is checked; nothing is expected of what sound holds
        // then.
        const std::int32_t code = parseWave(c.bytes, sound);
        if (!c.encoding) {
            EXPECT_EQ(code, sound_error::FileFormat);
            continue;
        }
        // A failed parse ends the whole test, because ASSERT returns from the test body, so later
        // cases are not run.
        ASSERT_EQ(code, sound_error::Ok);
        EXPECT_EQ(sound.format.encoding, *c.encoding);
        // In the cut-short case the file loses 3 bytes, leaving the last 4-byte frame incomplete.
        // Only the 36 bytes of whole frames are expected.
        EXPECT_EQ(sound.samples, c.samples);
        // The whole input is kept as it was given, headers and other chunks included.
        EXPECT_EQ(sound.file, c.bytes);
    }
}

TEST(ParseWave, GivesTheFormatAsTheFileStatesIt) {
    // The same WaveSound is used for both parses, so the second parse must set extensible and the
    // other fields afresh.
    WaveSound sound;
    // Four frames of 16-bit stereo at 22050 Hz. The stated block size is 2 channels times 2 bytes,
    // 4 in all.
    const std::string plain = wavFile(clipSamples(4), 22050, 2, 16);
    ASSERT_EQ(parseWave(plain, sound), sound_error::Ok);
    EXPECT_EQ(sound.format.channels, 2);
    EXPECT_EQ(sound.format.rate, 22050u);
    EXPECT_EQ(sound.format.blockAlign, 4);
    EXPECT_EQ(sound.format.bits, 16);
    EXPECT_FALSE(sound.format.extensible);

    // Six channels of 24-bit samples make blocks of 18 bytes, so the 18 data bytes are exactly one
    // frame. The mask 0x3F passed to the helper must come back unchanged.
    const std::string extensible =
        riffWave(riffChunk("fmt ", extensibleFormat(6, 48000, 24, 1, 0x3F)) +
                 riffChunk("data", std::string(18, 'a')));
    ASSERT_EQ(parseWave(extensible, sound), sound_error::Ok);
    EXPECT_TRUE(sound.format.extensible);
    EXPECT_EQ(sound.format.channels, 6);
    EXPECT_EQ(sound.format.blockAlign, 18);
    EXPECT_EQ(sound.format.validBits, 24);
    EXPECT_EQ(sound.format.channelMask, 0x3Fu);
}

} // namespace
} // namespace ticker
