// The sound library's contract, one test for every platform: opening without an output and
// with one, the codes of each call, streams from files of every kind of bad content, playing
// and starting again, releasing, and the whole clip reaching a recorded output. The suite
// names say what a test needs of the machine: SoundNoOutput none that works, SoundWith...
// an output that works (a test runner may run them apart by these names).
#include "tests/contract/sound_contract.h"

#include "tests/contract/contract_platform.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

namespace ticker::test {

void PrintTo(const SoundOutputSetting& setting, std::ostream* out) {
    *out << setting.name;
}

namespace {

using namespace std::chrono_literals;

/// The test's output, arranged first, and the platform's sound library on it.
class SoundTest : public ::testing::Test {
  protected:
    /// False, with the reason in `output->unavailable`, when the platform cannot arrange it.
    bool arrange(const SoundOutputSetting& setting) {
        output = setting.arrange();
        if (!output->unavailable.empty()) {
            return false;
        }
        sound = makeSoundLibrary();
        return true;
    }

    std::int32_t init(std::int32_t device = 1) {
        return sound->BASS_Init(device, 44100, 0, nullptr, nullptr);
    }
    std::int32_t code() { return sound->BASS_ErrorGetCode(); }
    std::uint32_t openStream(const std::string& name, const std::string& bytes) {
        writeFile(dir.file(name), bytes);
        return sound->BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }

    TempDir dir;
    std::unique_ptr<ArrangedSoundOutput> output;
    std::unique_ptr<SoundLibrary> sound;
};

std::string settingName(const ::testing::TestParamInfo<SoundOutputSetting>& info) {
    return info.param.name;
}

// --- no output that works ---------------------------------------------------------------------

class SoundNoOutput : public SoundTest, public ::testing::WithParamInterface<SoundOutputSetting> {
  protected:
    void SetUp() override {
        if (!arrange(GetParam())) {
            GTEST_SKIP() << output->unavailable;
        }
    }
};

TEST_P(SoundNoOutput, OpeningFailsWithDriverAndTheLibraryStaysClosed) {
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(code(), sound_error::Driver);
    EXPECT_EQ(openStream("a.wav", wavFile(clipSamples(10), 44100, 2, 16)), 0u);
    EXPECT_EQ(code(), sound_error::NotInitialised);
    EXPECT_EQ(sound->BASS_ChannelPlay(1, false), 0);
    EXPECT_EQ(code(), sound_error::Handle);
    EXPECT_EQ(sound->BASS_Free(), 0);
    EXPECT_EQ(code(), sound_error::NotInitialised);
    EXPECT_EQ(init(2), 0);
    EXPECT_EQ(code(), sound_error::Device) << "no such device, output or not";
}

INSTANTIATE_TEST_SUITE_P(Contract, SoundNoOutput, ::testing::ValuesIn(soundOutputsThatDoNotWork()),
                         settingName);

// --- an output that works ---------------------------------------------------------------------

class SoundWithOutput : public SoundTest {
  protected:
    void SetUp() override {
        if (!arrange(workingSoundOutput())) {
            GTEST_SKIP() << output->unavailable;
        }
        ASSERT_NE(init(), 0) << "code " << code();
    }
};

TEST_F(SoundWithOutput, OpensPlaysAndReleasesWithTheCodesOfEachStep) {
    const std::string wav = wavFile(clipSamples(4410), 44100, 2, 16);
    EXPECT_EQ(code(), sound_error::Ok);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(code(), sound_error::AlreadyInitialised);

    const std::uint32_t stream = openStream("alert.wav", wav);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(code(), sound_error::Ok);
    const std::uint32_t second = openStream("alert.wav", wav);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, stream);

    EXPECT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(code(), sound_error::Ok);
    EXPECT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    EXPECT_NE(sound->BASS_ChannelPlay(stream, true), 0);

    EXPECT_NE(sound->BASS_StreamFree(stream), 0);
    EXPECT_EQ(sound->BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(code(), sound_error::Handle);
    EXPECT_NE(sound->BASS_ChannelPlay(second, false), 0) << "the other stream stays";

    EXPECT_NE(sound->BASS_Free(), 0);
    EXPECT_EQ(sound->BASS_ChannelPlay(second, false), 0);
    EXPECT_EQ(code(), sound_error::Handle);
    EXPECT_EQ(openStream("alert.wav", wav), 0u);
    EXPECT_EQ(code(), sound_error::NotInitialised);
    EXPECT_EQ(sound->BASS_Free(), 0);
    EXPECT_EQ(code(), sound_error::NotInitialised);

    EXPECT_NE(init(), 0) << "closed, the library opens again";
}

TEST_F(SoundWithOutput, FilesThatAreNoSoundGiveTheirCodes) {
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
        {"12-bit.wav", wavFile(clipSamples(10), 44100, 2, 12), sound_error::FileFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) {
            writeFile(dir.file(c.name), *c.bytes);
        }
        EXPECT_EQ(sound->BASS_StreamCreateFile(false, dir.file(c.name), 0, 0, 0), 0u);
        EXPECT_EQ(code(), c.code);
    }
    EXPECT_EQ(sound->BASS_StreamCreateFile(true, dir.file("text.wav"), 0, 0, 0), 0u);
    EXPECT_EQ(code(), sound_error::Unknown) << "from memory";

    // A sound inside a larger file, found by its offset and length.
    const std::string bundle = std::string(100, 'j') + wav + std::string(50, 'j');
    writeFile(dir.file("bundle.bin"), bundle);
    EXPECT_NE(sound->BASS_StreamCreateFile(false, dir.file("bundle.bin"), 100, wav.size(), 0), 0u);
    EXPECT_EQ(sound->BASS_StreamCreateFile(false, dir.file("bundle.bin"), 0, 0, 0), 0u);
    EXPECT_EQ(code(), sound_error::FileFormat);
    EXPECT_EQ(sound->BASS_StreamCreateFile(false, dir.file("bundle.bin"), bundle.size() + 1, 0, 0),
              0u);
    EXPECT_EQ(code(), sound_error::FileFormat);

    for (const std::uint32_t handle : {0u, 12345u}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        EXPECT_EQ(sound->BASS_ChannelPlay(handle, false), 0);
        EXPECT_EQ(code(), sound_error::Handle);
        EXPECT_EQ(sound->BASS_StreamFree(handle), 0);
        EXPECT_EQ(code(), sound_error::Handle);
    }
}

// --- a recorded output ------------------------------------------------------------------------

/// What a recording holds of a clip of `frames` unique frames (`clipSamples`): which frames,
/// how often the clip started (came in at one of its first 50 ms after silence or after a
/// later frame of its own; a server or recorder under load may miss a block here and there,
/// the first among them), whether its last frame came after the latest start, and how many frames
/// the recording holds after that last frame.
struct Heard {
    std::vector<bool> frames;
    int starts = 0;
    bool ended = false;
    std::size_t framesSinceEnd = 0;
};

Heard hear(const std::string& recording, int frames) {
    constexpr int kStartFrames = 2205;
    Heard heard{std::vector<bool>(static_cast<std::size_t>(frames), false)};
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
                heard.ended = false;
            }
            if (frame == frames - 1) {
                heard.ended = true;
                heard.framesSinceEnd = 0;
            }
        }
        ++heard.framesSinceEnd;
        // Silence between the frames of a clip does not end it.
        if (ours || left != 0) {
            previous = frame;
        }
    }
    return heard;
}

class SoundWithRecordedOutput : public SoundTest,
                                public ::testing::WithParamInterface<SoundOutputSetting> {
  protected:
    void SetUp() override {
        if (!arrange(GetParam())) {
            GTEST_SKIP() << output->unavailable;
        }
        ASSERT_FALSE(output->recording.empty());
        ASSERT_NE(init(), 0) << "code " << code();
    }

    /// What the recording holds since the test began.
    std::string recorded() const {
        const std::string recording = readFile(output->recording);
        return recording.size() > output->recordingFrom ? recording.substr(output->recordingFrom)
                                                        : std::string();
    }
};

TEST_P(SoundWithRecordedOutput, TheWholeClipReachesTheOutput) {
    const int frames = 13230; // 0.3 s
    const std::uint32_t stream =
        openStream("alert.wav", wavFile(clipSamples(frames), 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);

    // Every frame of the clip is unique, so the recording tells which of them arrived. A
    // loaded machine may make the server or the recorder drop a block now and then (one run
    // lost 6.5 %, some 20 ms); a start swallowed or an end cut off loses far more. The ends
    // of the clip must be there (the start as far as the output's recording allows).
    Heard heard;
    runEventsUntil(
        [&] {
            heard = hear(recorded(), frames);
            return heard.frames.back();
        },
        10s);
    ASSERT_TRUE(heard.frames.back()) << "the clip's last frame never reached the output";
    const auto firstHeard = static_cast<std::size_t>(
        std::find(heard.frames.begin(), heard.frames.end(), true) - heard.frames.begin());
    EXPECT_LE(firstHeard, output->startFramesMissed) << "the clip's start was lost";
    EXPECT_GE(std::count(heard.frames.begin(), heard.frames.end(), true), frames * 90 / 100);
    EXPECT_EQ(heard.starts, 1);
}

TEST_P(SoundWithRecordedOutput, PlayGoesOnWhileSoundingAndStartsAgainAfterTheEnd) {
    const int frames = 22050; // 0.5 s
    const std::uint32_t stream =
        openStream("alert.wav", wavFile(clipSamples(frames), 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    const auto heard = [&] { return hear(recorded(), frames); };
    // Played to its end, and the output went on for a tenth of a second after it: a
    // platform's driver may learn that the clip has ended a moment after the output heard it.
    const auto startedAndEnded = [&](int starts) {
        return runEventsUntil(
            [&] {
                const Heard now = heard();
                return now.starts == starts && now.ended && now.framesSinceEnd > 4410;
            },
            10s);
    };

    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(runEventsUntil([&] { return heard().starts == 1; }, 10s))
        << std::count(heard().frames.begin(), heard().frames.end(), true) << " frames heard";
    // Still sounding: it goes on, without a new start.
    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(startedAndEnded(1)) << heard().starts << " starts";

    // Played to its end: it plays again from its start.
    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(startedAndEnded(2)) << heard().starts << " starts";

    // With restart, a sounding stream starts over.
    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(runEventsUntil([&] { return heard().starts == 3; }, 10s));
    ASSERT_NE(sound->BASS_ChannelPlay(stream, true), 0);
    ASSERT_TRUE(startedAndEnded(4)) << heard().starts << " starts";

    // Nothing more: a copy too many would come within a clip's length.
    ASSERT_TRUE(runEventsUntil(
        [&] { return heard().framesSinceEnd > static_cast<std::size_t>(frames); }, 10s));
    EXPECT_EQ(heard().starts, 4);
}

TEST_P(SoundWithRecordedOutput, AClipInAnotherFormatIsConvertedAndPlaysForItsLength) {
    // 0.2 s of 8-bit mono at 22.05 kHz: a square wave far from silence.
    std::string samples;
    for (int i = 0; i < 4410; ++i) {
        samples += static_cast<char>((i / 20) % 2 == 0 ? 0x20 : 0xe0);
    }
    const std::uint32_t stream = openStream("mono.wav", wavFile(samples, 22050, 1, 8));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sound->BASS_ChannelPlay(stream, false), 0);

    // The sound ends where the output falls silent again, about 8820 frames of the output
    // later; the output is watched for as long again after it.
    constexpr std::size_t kFrames = 8820;
    const auto soundingFrames = [&]() -> std::optional<std::size_t> {
        const std::string out = recorded();
        const std::size_t frames = out.size() / 4;
        std::size_t first = frames;
        std::size_t last = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            if (out.compare(f * 4, 4, std::string(4, '\0')) != 0) {
                first = std::min(first, f);
                last = f;
            }
        }
        if (first == frames || frames < last + kFrames) {
            return std::nullopt;
        }
        return last - first + 1;
    };
    std::optional<std::size_t> sounding;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            sounding = soundingFrames();
            return sounding.has_value();
        },
        10s));
    // Played at a wrong rate it would last half or twice as long; a loaded machine's sound
    // server or recorder may miss a block of it (one run missed 369 frames).
    EXPECT_NEAR(static_cast<double>(*sounding), static_cast<double>(kFrames), kFrames / 10.0);
}

INSTANTIATE_TEST_SUITE_P(Contract, SoundWithRecordedOutput,
                         ::testing::ValuesIn(recordedSoundOutputs()), settingName);

} // namespace
} // namespace ticker::test
