// What only the sound library over SDL2 does; the contract it shares with every platform is
// tests/contract/sound_contract_test.cpp.
#include "platform/qt/sdl_sound_library.h"

#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::clipSamples;
using test::putLe;
using test::ScopedEnv;
using test::TempDir;
using test::waitUntil;
using test::wavFile;

// Each test gets its own temporary folder and its own sound library object.
class SdlSoundLibraryTest : public ::testing::Test {
  protected:
    // Writes the bytes to a file in the temporary folder and opens it as a stream by path. A zero
    // handle counts as failure, and the tests then print the library's error code.
    std::uint32_t openStream(const std::string& name, const std::string& bytes) {
        test::writeFile(dir.file(name), bytes);
        return sound.BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }

    TempDir dir;
    SdlSoundLibrary sound;
};

TEST_F(SdlSoundLibraryTest, AnOutputThatWouldNotOpenLeavesSdlReadyForOneThatWorks) {
    {
        // SDL_AUDIODRIVER selects SDL's audio driver, and an unknown name makes initialisation
        // fail with the driver error. After that scope restores the variable, the same object must
        // initialise with the dummy driver.
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Driver);
    }
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
}

TEST_F(SdlSoundLibraryTest, CodingsOtherThanPcmPlayAsSdlDecodesThem) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Both cases hold 32-bit float samples (format code 3), once in a plain format chunk and once
    // wrapped in the extensible format, each followed by 8 zero data bytes.
    const Case cases[] = {
        {"floating point", wavFile(std::string(8, '\0'), 44100, 1, 32, 3)},
        {"the extensible format holding floating point",
         test::riffWave(test::riffChunk("fmt ", test::extensibleFormat(1, 44100, 32, 3)) +
                        test::riffChunk("data", std::string(8, '\0')))},
    };
    for (const Case& c : cases) {
        const std::uint32_t stream = openStream("clip.wav", c.bytes);
        EXPECT_NE(stream, 0u) << c.name << ": code " << sound.BASS_ErrorGetCode();
        EXPECT_NE(sound.BASS_ChannelPlay(stream, false), 0) << c.name;
    }
}

/// 16-bit samples widened to `bits` (24 or 32), as a file of that size holds them.
std::string widened(const std::string& samples16, int bits) {
    // For each 16-bit little-endian sample, writes bits/8 - 2 zero bytes and then the sample's two
    // bytes, so the sample becomes the top 16 bits. For example, 0x1234 at 32 bits becomes 00 00
    // 34 12, and at 24 bits becomes 00 34 12.
    std::string wide;
    // A trailing odd byte is ignored, since it is not a whole sample.
    for (std::size_t at = 0; at + 2 <= samples16.size(); at += 2) {
        const auto sample =
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(samples16[at]) |
                                       (static_cast<std::uint8_t>(samples16[at + 1]) << 8));
        putLe(wide, 0, bits / 8 - 2);
        putLe(wide, sample, 2);
    }
    return wide;
}

/// Whether `output` holds the 16-bit stereo `clip` whole, each sample give or take its last
/// bit (a conversion may round it).
bool holdsClip(const std::string& output, const std::string& clip) {
    // Reads a signed 16-bit little-endian sample at a byte offset.
    const auto sample = [](const std::string& bytes, std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                         (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
    };
    const auto near = [&](std::size_t outAt, std::size_t clipAt) {
        return std::abs(sample(output, outAt) - sample(clip, clipAt)) <= 1;
    };
    // Output can begin with silence or with an earlier play, so the clip is tried at every stereo
    // frame (4 bytes) as a start. A match needs every sample within one of the clip's value.
    for (std::size_t start = 0; start + clip.size() <= output.size(); start += 4) {
        std::size_t at = 0;
        while (at < clip.size() && near(start + at, at)) {
            at += 2;
        }
        if (at == clip.size()) {
            return true;
        }
    }
    return false;
}

TEST_F(SdlSoundLibraryTest, WiderPcmPlaysAsItsTopSixteenBits) {
    const std::string output = dir.file("output.raw");
    // The disk driver writes the mixed output to the file named by SDL_DISKAUDIOFILE, which makes
    // what was played readable.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv disk("SDL_DISKAUDIOFILE", output);
    ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    // Each size its own clip: the output file holds what an earlier play left.
    const std::string left = clipSamples(4410); // 0.1 s
    std::string right;
    for (std::size_t at = 0; at < left.size(); at += 4) {
        // Swapping the two 2-byte samples in each 4-byte frame gives a clip unlike the first one.
        // The 24-bit play's output, still in the file, therefore cannot satisfy the 32-bit check.
        right += left.substr(at + 2, 2) + left.substr(at, 2); // the channels swapped
    }
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const std::string& clip = bits == 24 ? left : right;
        const std::uint32_t stream = openStream(
            "wide.wav", wavFile(widened(clip, bits), 44100, 2, static_cast<std::uint16_t>(bits)));
        ASSERT_NE(stream, 0u) << "code " << sound.BASS_ErrorGetCode();
        ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
        // The file is polled for up to 10 seconds because playback fills it over time.
        EXPECT_TRUE(waitUntil([&] { return holdsClip(test::readFile(output), clip); }, 10s))
            << "the clip never came out whole";
    }
}

} // namespace
} // namespace ticker
