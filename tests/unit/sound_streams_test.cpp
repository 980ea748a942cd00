/*
 * Tests SoundStreams, whose BASS_-prefixed calls run over a SoundOutput. Init opens the output,
 * StreamCreateFile reads a WAVE file and hands its samples to the output's prepare, and
 * ChannelPlay and StreamFree act on the clip a handle stands for; Free closes the output.
 * LoggingOutput records each call in a log the fixture owns and returns the codes a test sets. A
 * test therefore checks a call's result, the code BASS_ErrorGetCode gives after it, and the order
 * of output calls.
 */
#include "platform/sound_streams.h"

#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::clipSamples;
using test::TempDir;
using test::wavFile;

/// An output that logs what the library asks of it, answers with the codes a test gives,
/// and lets a test say whether a clip still sounds.
class LoggingOutput : public SoundOutput {
  public:
    // Logs 'gone' and its name when destroyed, so tests see when the library lets a clip go.
    struct Clip : SoundOutput::Clip {
        Clip(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
        ~Clip() override { log.push_back("gone " + name); }
        std::vector<std::string>& log;
        std::string name;
    };

    explicit LoggingOutput(std::vector<std::string>& log) : log(log) {}

    std::vector<std::string>& log;
    std::int32_t openCode = sound_error::Ok;
    std::int32_t prepareCode = sound_error::Ok;
    std::int32_t playCode = sound_error::Ok;
    /// The name of the clip that sounds; empty for none.
    std::string soundingClip;
    /// What the latest `prepare` was given.
    WaveFormat preparedFormat;
    std::string preparedSamples;

    std::int32_t open(std::uint32_t rate) override {
        log.push_back("open " + std::to_string(rate));
        return openCode;
    }
    std::int32_t prepare(const WaveSound& sound,
                         std::unique_ptr<SoundOutput::Clip>& clip) override {
        // Recorded before the code is checked, so a refused prepare still shows what it was given.
        preparedFormat = sound.format;
        preparedSamples = std::string(sound.samples);
        if (prepareCode != sound_error::Ok) {
            return prepareCode;
        }
        // Clips are named clip1, clip2 and so on as made; the count never resets, so the clip made
        // after Free and a new Init is clip4.
        clip = std::make_unique<Clip>(log, "clip" + std::to_string(++clips_));
        return sound_error::Ok;
    }
    bool sounding(const SoundOutput::Clip& clip) override { return nameOf(clip) == soundingClip; }
    std::int32_t play(const SoundOutput::Clip& clip) override {
        log.push_back("play " + nameOf(clip));
        return playCode;
    }
    void stop(const SoundOutput::Clip& clip) override { log.push_back("stop " + nameOf(clip)); }
    void close() override { log.push_back("close"); }

  private:
    // The cast relies on the clip having come from this output's prepare.
    static const std::string& nameOf(const SoundOutput::Clip& clip) {
        return static_cast<const Clip&>(clip).name;
    }
    int clips_ = 0;
};

class SoundStreamsTest : public ::testing::Test {
  protected:
    SoundStreamsTest() {
        // The pointer is taken before ownership moves into the library, so tests can set codes
        // later; it stays valid while sound lives.
        auto made = std::make_unique<LoggingOutput>(log);
        output = made.get();
        sound = std::make_unique<SoundStreams>(std::move(made));
        test::writeFile(dir.file("alert.wav"), wavFile(clipSamples(100), 44100, 2, 16));
    }

    std::int32_t init() { return sound->BASS_Init(1, 44100, 0, nullptr, nullptr); }
    std::uint32_t stream(const std::string& name = "alert.wav") {
        // Read from a file, from offset 0, with length 0, which the stream test shows reads to the
        // end.
        return sound->BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }
    std::int32_t code() { return sound->BASS_ErrorGetCode(); }

    TempDir dir;
    std::vector<std::string> log;
    LoggingOutput* output = nullptr;
    // Members go in reverse order, so sound, with its output and clips, is destroyed before the
    // log they write to.
    std::unique_ptr<SoundStreams> sound;
};

// Only device 1 or -1 opens; 0 and 2 give Device without touching the output. A rate of 0 or
// 400000 becomes 44100, while 48000 is kept.
TEST_F(SoundStreamsTest, OpensOnlyTheFirstDeviceOnceAtARateItCanTake) {
    struct Case {
        const char* name;
        std::int32_t device;
        std::uint32_t rate;
        std::int32_t code;
        const char* opened; ///< what the output was asked; empty: nothing
    };
    const Case cases[] = {
        {"the first device", 1, 44100, sound_error::Ok, "open 44100"},
        {"the default device", -1, 48000, sound_error::Ok, "open 48000"},
        {"a rate of 0: the usual one", 1, 0, sound_error::Ok, "open 44100"},
        {"a rate beyond any output's: the usual one", 1, 400000, sound_error::Ok, "open 44100"},
        {"the system's 'no sound' device", 0, 44100, sound_error::Device, ""},
        {"a second device", 2, 44100, sound_error::Device, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> opened;
        // A fresh library and log per case, so one case's open cannot block or pollute the next.
        SoundStreams library(std::make_unique<LoggingOutput>(opened));
        EXPECT_EQ(library.BASS_Init(c.device, c.rate, 0, nullptr, nullptr) != 0,
                  c.code == sound_error::Ok);
        EXPECT_EQ(library.BASS_ErrorGetCode(), c.code);
        EXPECT_EQ(library.initialised(), c.code == sound_error::Ok);
        EXPECT_EQ(opened, std::string(c.opened).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.opened});
    }

    ASSERT_NE(init(), 0);
    // A second Init fails with AlreadyInitialised and does not open the output again.
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(code(), sound_error::AlreadyInitialised);
    EXPECT_EQ(log, std::vector<std::string>{"open 44100"}) << "opened once";
}

TEST_F(SoundStreamsTest, AnOutputThatWillNotOpenLeavesTheLibraryClosedWithItsCode) {
    // A refused open leaves the library uninitialised with the output's code; streams and Free
    // then report NotInitialised until an Init succeeds.
    output->openCode = sound_error::Driver;
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(code(), sound_error::Driver);
    EXPECT_EQ(stream(), 0u);
    EXPECT_EQ(code(), sound_error::NotInitialised);
    EXPECT_EQ(sound->BASS_Free(), 0);
    EXPECT_EQ(code(), sound_error::NotInitialised);

    output->openCode = sound_error::Ok;
    EXPECT_NE(init(), 0) << "a later try opens";
    EXPECT_EQ(code(), sound_error::Ok);
}

TEST_F(SoundStreamsTest, AStreamIsTheWaveFileInThePartOfTheFileAskedFor) {
    const std::string samples = clipSamples(100);
    const std::string wav = wavFile(samples, 22050, 1, 16);
    // Padding of 100 bytes, then the WAVE file, then 50 more, so the file's size is wav.size() +
    // 150 and offset 100 finds the sound.
    test::writeFile(dir.file("bundle.bin"), std::string(100, 'j') + wav + std::string(50, 'j'));
    test::writeFile(dir.file("text.wav"), "This is not a sound file at all.");
    test::writeFile(dir.file("huge.wav"), wav);
    std::filesystem::resize_file(dir.file("huge.wav"), 64 * 1024 * 1024 + 1);
    ASSERT_NE(init(), 0);

    struct Case {
        const char* name;
        bool fromMemory;
        std::string file;
        std::uint64_t offset;
        std::uint64_t length;
        std::int32_t code;
    };
    // An offset at the file's end (+150) or past it (+151) is FileFormat, and a length 0 or beyond
    // the end reads to the end. The whole bundle fails because it starts with padding. huge.wav
    // whole is Memory, but its first 64 MiB read, since the header is at its start.
    const Case cases[] = {
        {"a sound inside a larger file", false, "bundle.bin", 100, wav.size(), sound_error::Ok},
        {"a sound from its offset to the end", false, "bundle.bin", 100, 0, sound_error::Ok},
        {"a length beyond the end: to the end", false, "bundle.bin", 100, 1 << 20, sound_error::Ok},
        {"the larger file whole", false, "bundle.bin", 0, 0, sound_error::FileFormat},
        {"from the file's end: nothing to read", false, "bundle.bin", wav.size() + 150, 0,
         sound_error::FileFormat},
        {"an offset past the end", false, "bundle.bin", wav.size() + 151, 0,
         sound_error::FileFormat},
        {"no WAVE file", false, "text.wav", 0, 0, sound_error::FileFormat},
        {"a file beyond 64 MiB", false, "huge.wav", 0, 0, sound_error::Memory},
        {"its first 64 MiB", false, "huge.wav", 0, 64 * 1024 * 1024, sound_error::Ok},
        {"a missing file", false, "missing.wav", 0, 0, sound_error::FileOpen},
        {"a folder", false, "", 0, 0, sound_error::FileOpen},
        {"from memory", true, "alert.wav", 0, 0, sound_error::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so the check below cannot pass on samples from an earlier case.
        output->preparedSamples.clear();
        const std::uint32_t handle =
            sound->BASS_StreamCreateFile(c.fromMemory, dir.file(c.file), c.offset, c.length, 0);
        EXPECT_EQ(handle != 0, c.code == sound_error::Ok);
        EXPECT_EQ(code(), c.code);
        // Matching samples and the 22050 Hz rate show the offset found the embedded file.
        if (c.code == sound_error::Ok && c.file == "bundle.bin") {
            EXPECT_EQ(output->preparedSamples, samples);
            EXPECT_EQ(output->preparedFormat.rate, 22050u);
        }
    }

    // The output's refusal, as the output gives it.
    for (const std::int32_t refusal : {sound_error::FileFormat, sound_error::Memory}) {
        // When prepare refuses, the output's code is what the library reports.
        output->prepareCode = refusal;
        EXPECT_EQ(stream(), 0u);
        EXPECT_EQ(code(), refusal);
    }
}

// Without restart, a clip the output reports as sounding is left alone and the call still
// succeeds; with restart, or once it has stopped, it plays again. Five calls thus make four plays.
TEST_F(SoundStreamsTest, PlayingGoesOnWhileSoundingAndStartsAgainOtherwise) {
    ASSERT_NE(init(), 0);
    const std::uint32_t first = stream();
    const std::uint32_t second = stream();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Clears the open from Init, so the log holds only plays.
    log.clear();

    EXPECT_NE(sound->BASS_ChannelPlay(first, false), 0);
    output->soundingClip = "clip1";
    EXPECT_NE(sound->BASS_ChannelPlay(first, false), 0) << "still sounding: goes on";
    EXPECT_EQ(code(), sound_error::Ok);
    EXPECT_NE(sound->BASS_ChannelPlay(first, true), 0) << "restarted";
    EXPECT_NE(sound->BASS_ChannelPlay(second, false), 0) << "another stream";
    output->soundingClip.clear();
    EXPECT_NE(sound->BASS_ChannelPlay(first, false), 0) << "played to its end";
    EXPECT_EQ(log,
              (std::vector<std::string>{"play clip1", "play clip1", "play clip2", "play clip1"}));

    output->playCode = sound_error::Driver;
    EXPECT_EQ(sound->BASS_ChannelPlay(first, false), 0);
    EXPECT_EQ(code(), sound_error::Driver) << "the output's code";
}

TEST_F(SoundStreamsTest, ReleasingStopsTheStreamBeforeItGoesAndFreeClosesBeforeAllGo) {
    ASSERT_NE(init(), 0);
    const std::uint32_t first = stream();
    const std::uint32_t second = stream();
    const std::uint32_t third = stream();
    log.clear();

    // StreamFree stops the clip, then destroys it.
    EXPECT_NE(sound->BASS_StreamFree(second), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"stop clip2", "gone clip2"}));
    // Handle 0, a freed handle and one never given all fail with Handle, for play and free alike.
    for (const std::uint32_t handle : {0u, second, 12345u}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        EXPECT_EQ(sound->BASS_ChannelPlay(handle, false), 0);
        EXPECT_EQ(code(), sound_error::Handle);
        EXPECT_EQ(sound->BASS_StreamFree(handle), 0);
        EXPECT_EQ(code(), sound_error::Handle);
    }
    EXPECT_NE(sound->BASS_ChannelPlay(first, false), 0) << "the others stay";

    log.clear();
    // Free closes the output first, then destroys the remaining clips without stopping each.
    EXPECT_NE(sound->BASS_Free(), 0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "close");
    // The order the remaining clips go in is not fixed, so it is sorted before comparing.
    std::sort(log.begin() + 1, log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"close", "gone clip1", "gone clip3"}));
    for (const std::uint32_t handle : {first, third}) {
        EXPECT_EQ(sound->BASS_ChannelPlay(handle, false), 0);
        EXPECT_EQ(code(), sound_error::Handle);
    }
    EXPECT_EQ(stream(), 0u);
    EXPECT_EQ(code(), sound_error::NotInitialised);

    ASSERT_NE(init(), 0) << "closed, it opens again";
    EXPECT_NE(stream(), 0u);
    log.clear();
    // Destroying the library closes the output and lets its clips go, as Free does.
    sound.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"close", "gone clip4"})) << "the library's end frees";
}

} // namespace
} // namespace ticker
