// What only the sound library over waveOut does; the contract it shares with every platform
// is tests/contract/sound_contract_test.cpp. These tests need a sound output: under Wine they
// run with a sound server of their own (with-sound-server), in the run of the suites named
// SoundWith....
#include "platform/win32/win32_sound_library.h"

#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::clipSamples;
using test::TempDir;
using test::wavFile;

// Each test is skipped when the process has no waveOut device. Otherwise the library is
// initialised on device 1 at 44100 Hz, and a failing BASS_Init reports the library's error code.
class WaveOutSoundWithOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::waveOutGetNumDevs() == 0) {
            GTEST_SKIP() << "no sound output: run under tests/win32/with-sound-server";
        }
        ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0)
            << "code " << sound.BASS_ErrorGetCode();
    }

    // Writes the bytes to a file of that name in the test's own directory and opens it as a
    // stream; a handle of 0 means the stream failed to open, as OnlyPcmIsASound checks.
    std::uint32_t openStream(const std::string& name, const std::string& bytes) {
        test::writeFile(dir.file(name), bytes);
        return sound.BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }

    TempDir dir;
    Win32SoundLibrary sound;
};

TEST_F(WaveOutSoundWithOutput, TheOutputIsOpenOnlyWhileAClipSounds) {
    EXPECT_FALSE(sound.outputOpen()) << "let go after opening";
    // 13230 frames at 44100 Hz make 0.3 s, short enough for the output to close well within the 10
    // s that pumpUntil waits.
    const std::string wav = wavFile(clipSamples(13230), 44100, 2, 16); // 0.3 s
    const std::uint32_t stream = openStream("alert.wav", wav);
    const std::uint32_t other = openStream("other.wav", wav);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(other, 0u);

    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(sound.outputOpen());
    EXPECT_TRUE(test::pumpUntil([&] { return !sound.outputOpen(); }, 10s))
        << "the driver's end of the silence after the clip closes it";

    // The stream is played again before each release, so that StreamFree and then BASS_Free each
    // meet a sounding stream and must close the output themselves.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_NE(sound.BASS_StreamFree(stream), 0);
    EXPECT_FALSE(sound.outputOpen()) << "a sounding stream stops when released";

    ASSERT_NE(sound.BASS_ChannelPlay(other, false), 0);
    EXPECT_NE(sound.BASS_Free(), 0);
    EXPECT_FALSE(sound.outputOpen()) << "closing the library stops the sound";
}

TEST_F(WaveOutSoundWithOutput, OnlyPcmIsASound) {
    const std::string floatingPoint = wavFile(std::string(8, '\0'), 44100, 1, 32, 3);
    const std::string extensibleFloat =
        test::riffWave(test::riffChunk("fmt ", test::extensibleFormat(1, 44100, 32, 3)) +
                       test::riffChunk("data", std::string(8, '\0')));
    // Both files carry the floating-point format, once in a plain fmt chunk and once in the
    // extensible one, and each must fail to open with FileFormat; the same file name is rewritten
    // on each pass.
    for (const std::string& bytes : {floatingPoint, extensibleFloat}) {
        EXPECT_EQ(openStream("float.wav", bytes), 0u);
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::FileFormat);
    }
}

} // namespace
} // namespace ticker
