// The sound library over waveOut. Playing needs an output: under Wine, the tests of the
// WaveOutSound group run with a sound server of their own (with-sound-server, which records
// what reaches it); WaveOutNoOutput runs with Wine's sound drivers turned off.
#include "platform/win32/win32_sound_library.h"

#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::clipSamples;
using test::TempDir;
using test::wavFile;

TEST(WaveOutNoOutput, NoOutputIsADriverFailureAndLeavesTheLibraryClosed) {
    if (::waveOutGetNumDevs() != 0) {
        GTEST_SKIP() << "this system has a sound output; the test runs without one";
    }
    TempDir dir;
    test::writeFile(dir.file("a.wav"), wavFile(clipSamples(10), 44100, 2, 16));
    Win32SoundLibrary sound;
    EXPECT_EQ(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Driver);
    EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file("a.wav"), 0, 0, 0), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);
    EXPECT_EQ(sound.BASS_Init(2, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Device);
    EXPECT_EQ(sound.BASS_Free(), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);
}

/// The library on a working output: the sound server of with-sound-server.
class WaveOutSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::waveOutGetNumDevs() == 0) {
            GTEST_SKIP() << "no sound output: run under tests/win32/with-sound-server";
        }
        ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0)
            << "code " << sound.BASS_ErrorGetCode();
    }

    std::uint32_t openStream(const std::string& name, const std::string& bytes) {
        test::writeFile(dir.file(name), bytes);
        return sound.BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }

    TempDir dir;
    Win32SoundLibrary sound;
};

TEST_F(WaveOutSound, OpensPlaysAndReleasesWithTheCodesOfEachStep) {
    const std::string wav = wavFile(clipSamples(4410), 44100, 2, 16);
    EXPECT_EQ(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::AlreadyInitialised);
    EXPECT_FALSE(sound.outputOpen()) << "open only while a clip sounds";

    const std::uint32_t stream = openStream("alert.wav", wav);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Ok);
    const std::uint32_t second = openStream("alert.wav", wav);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, stream);

    EXPECT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Ok);
    EXPECT_TRUE(sound.outputOpen());
    EXPECT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_NE(sound.BASS_ChannelPlay(stream, true), 0);

    EXPECT_NE(sound.BASS_StreamFree(stream), 0);
    EXPECT_FALSE(sound.outputOpen()) << "a sounding stream stops when released";
    EXPECT_EQ(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
    EXPECT_NE(sound.BASS_ChannelPlay(second, false), 0) << "the other stream stays";

    EXPECT_NE(sound.BASS_Free(), 0);
    EXPECT_FALSE(sound.outputOpen());
    EXPECT_EQ(sound.BASS_ChannelPlay(second, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
    EXPECT_EQ(openStream("alert.wav", wav), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);
    EXPECT_EQ(sound.BASS_Free(), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);

    // Closed, the library opens again.
    EXPECT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
}

TEST_F(WaveOutSound, FilesThatAreNoSoundGiveTheirCodes) {
    const std::string wav = wavFile(clipSamples(100), 44100, 2, 16);
    std::filesystem::create_directory(std::filesystem::path(dir.file("folder.wav")));
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        std::int32_t code;
    };
    const Case cases[] = {
        {"missing.wav", std::nullopt, sound_error::FileOpen},
        {"folder.wav", std::nullopt, sound_error::FileOpen},
        {"text.wav", "This is not a sound file at all.\r\n", sound_error::FileFormat},
        {"empty.wav", "", sound_error::FileFormat},
        {"header-only.wav", wav.substr(0, 30), sound_error::FileFormat},
        {"riff-not-wave.wav", std::string("RIFF\x04\0\0\0AVI ", 12), sound_error::FileFormat},
        {"float.wav", wavFile(std::string(8, '\0'), 44100, 1, 32, 3), sound_error::FileFormat},
    };
    for (const Case& c : cases) {
        if (c.bytes) {
            test::writeFile(dir.file(c.name), *c.bytes);
        }
        EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file(c.name), 0, 0, 0), 0u) << c.name;
        EXPECT_EQ(sound.BASS_ErrorGetCode(), c.code) << c.name;
    }
    EXPECT_EQ(sound.BASS_StreamCreateFile(true, dir.file("text.wav"), 0, 0, 0), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Unknown) << "from memory";

    // A sound inside a larger file, found by its offset and length.
    const std::string bundle = std::string(100, 'j') + wav + std::string(50, 'j');
    test::writeFile(dir.file("bundle.bin"), bundle);
    EXPECT_NE(sound.BASS_StreamCreateFile(false, dir.file("bundle.bin"), 100, wav.size(), 0), 0u);
    EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file("bundle.bin"), 0, 0, 0), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::FileFormat);
    EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file("bundle.bin"), bundle.size() + 1, 0, 0),
              0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::FileFormat);

    for (const std::uint32_t handle : {0u, 12345u}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        EXPECT_EQ(sound.BASS_ChannelPlay(handle, false), 0);
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
        EXPECT_EQ(sound.BASS_StreamFree(handle), 0);
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
    }
}

/// The sound server's recording, when the tests run under with-sound-server.
class RecordedSound : public WaveOutSound {
  protected:
    void SetUp() override {
        const char* recording = std::getenv("TICKER_TEST_RECORDING");
        if (recording == nullptr) {
            GTEST_SKIP() << "no recording of the output: run under tests/win32/with-sound-server";
        }
        recordingPath = recording;
        WaveOutSound::SetUp();
    }

    /// Which of the clip's `frames` unique frames (`clipSamples`) the recording holds, and
    /// how often the clip started: came in at one of its first 10 ms after silence or after
    /// a later frame of its own (a server under load may drop a frame here and there, the
    /// first among them).
    struct Heard {
        std::vector<bool> frames;
        int starts = 0;
    };
    Heard heard(int frames) const {
        constexpr int kStartFrames = 441;
        const std::string recording = test::readFile(recordingPath);
        Heard heard{std::vector<bool>(static_cast<std::size_t>(frames), false), 0};
        const auto sample = [&](std::size_t at) {
            return static_cast<std::int16_t>(static_cast<std::uint8_t>(recording[at]) |
                                             (static_cast<std::uint8_t>(recording[at + 1]) << 8));
        };
        int previous = -1;
        for (std::size_t at = 0; at + 4 <= recording.size(); at += 4) {
            const std::int16_t left = sample(at);
            const bool ours = left >= 1000 && left < 1000 + frames && sample(at + 2) == -left;
            const int frame = ours ? left - 1000 : -1;
            if (ours) {
                heard.frames[static_cast<std::size_t>(frame)] = true;
                if (frame < kStartFrames && (previous < 0 || previous > frame)) {
                    ++heard.starts;
                }
            }
            // Silence between the frames of a clip does not end it.
            if (ours || left != 0) {
                previous = frame;
            }
        }
        return heard;
    }

    std::string recordingPath;
};

TEST_F(RecordedSound, TheWholeClipReachesTheSoundServerAndTheOutputClosesAfterIt) {
    const int frames = 13230; // 0.3 s
    const std::uint32_t stream =
        openStream("alert.wav", wavFile(clipSamples(frames), 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(sound.outputOpen());

    // Every frame of the clip is unique, so the recording tells which of them arrived. A
    // loaded machine may make the server or the recorder drop a block now and then (one run
    // lost 6.5 %, some 20 ms); a start swallowed or an end cut off loses far more. The end of
    // the clip must be there.
    Heard got;
    test::pumpUntil(
        [&] {
            got = heard(frames);
            return got.frames.back();
        },
        10s);
    ASSERT_TRUE(got.frames.back()) << "the clip's last frame never reached the sound server";
    EXPECT_TRUE(got.frames.front()) << "the clip's first frame was lost";
    EXPECT_GE(std::count(got.frames.begin(), got.frames.end(), true), frames * 90 / 100);
    EXPECT_TRUE(test::pumpUntil([&] { return !sound.outputOpen(); }))
        << "the output closes once the clip has played";
}

TEST_F(RecordedSound, PlayGoesOnWhileSoundingAndStartsAgainAfterTheEnd) {
    const int frames = 22050; // 0.5 s
    const std::uint32_t stream =
        openStream("alert.wav", wavFile(clipSamples(frames), 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    // Starts heard since this test began (the recording runs for the whole program).
    const int before = heard(frames).starts;
    const auto starts = [&] { return heard(frames).starts - before; };

    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return starts() == 1; }, 10s));
    // Still sounding: it goes on, without a new start.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return !sound.outputOpen(); }, 10s));
    EXPECT_TRUE(test::pumpUntil([&] { return heard(frames).frames.back(); }))
        << "played to its end";
    EXPECT_EQ(starts(), 1);

    // Played to its end: it plays again from its start.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return !sound.outputOpen(); }, 10s));
    EXPECT_EQ(starts(), 2);

    // With restart, a sounding stream starts over.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return starts() == 3; }, 10s));
    ASSERT_NE(sound.BASS_ChannelPlay(stream, true), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return !sound.outputOpen(); }, 10s));
    EXPECT_EQ(starts(), 4);
}

} // namespace
} // namespace ticker
