#include "platform/qt/sdl_sound_library.h"

#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::clipSamples;
using test::ScopedEnv;
using test::TempDir;
using test::waitUntil;
using test::wavFile;

std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

std::uintmax_t fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

class SdlSoundLibraryTest : public ::testing::Test {
  protected:
    std::uint32_t openStream(const std::string& name, const std::string& bytes) {
        test::writeFile(dir.file(name), bytes);
        return sound.BASS_StreamCreateFile(false, dir.file(name), 0, 0, 0);
    }

    TempDir dir;
    SdlSoundLibrary sound;
};

TEST_F(SdlSoundLibraryTest, OpensPlaysAndReleasesWithTheCodesOfEachStep) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const std::string wav = wavFile(clipSamples(4410), 44100, 2, 16);

    EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file("early.wav"), 0, 0, 0), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);

    ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Ok);
    EXPECT_EQ(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::AlreadyInitialised);

    const std::uint32_t stream = openStream("alert.wav", wav);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Ok);
    const std::uint32_t second = openStream("alert.wav", wav);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, stream);

    EXPECT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Ok);
    EXPECT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_NE(sound.BASS_ChannelPlay(stream, true), 0);

    EXPECT_NE(sound.BASS_StreamFree(stream), 0);
    EXPECT_EQ(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
    EXPECT_NE(sound.BASS_ChannelPlay(second, false), 0) << "the other stream stays";

    EXPECT_NE(sound.BASS_Free(), 0);
    EXPECT_EQ(sound.BASS_ChannelPlay(second, false), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Handle);
    EXPECT_EQ(openStream("alert.wav", wav), 0u);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);
    EXPECT_EQ(sound.BASS_Free(), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised);

    // Closed, the library opens again.
    EXPECT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
}

TEST_F(SdlSoundLibraryTest, FilesThatAreNoSoundGiveTheirCodes) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    const std::string wav = wavFile(clipSamples(100), 44100, 2, 16);
    std::filesystem::create_directory(dir.file("folder.wav"));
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
        {"riff-not-wave.wav", "RIFF\x04\0\0\0AVI ", sound_error::FileFormat},
    };
    for (const Case& c : cases) {
        if (c.bytes) {
            test::writeFile(dir.file(c.name), *c.bytes);
        }
        EXPECT_EQ(sound.BASS_StreamCreateFile(false, dir.file(c.name), 0, 0, 0), 0u) << c.name;
        EXPECT_EQ(sound.BASS_ErrorGetCode(), c.code) << c.name;
    }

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

TEST_F(SdlSoundLibraryTest, NoUsableOutputIsADriverFailureAndLeavesTheLibraryClosed) {
    struct Case {
        const char* what;
        const char* driver;
        const char* diskFile;
        const char* pulseServer;
    };
    const std::string noFolder = dir.file("no-such-folder/out.raw");
    const Case cases[] = {
        {"an unknown driver", "no-such-driver", nullptr, nullptr},
        {"an output that will not open", "disk", noFolder.c_str(), nullptr},
        {"no sound server", "pulseaudio", nullptr, "unix:/nonexistent/pulse/native"},
    };
    for (const Case& c : cases) {
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnv disk("SDL_DISKAUDIOFILE",
                       c.diskFile ? std::optional<std::string>(c.diskFile) : std::nullopt);
        ScopedEnv pulse("PULSE_SERVER",
                        c.pulseServer ? std::optional<std::string>(c.pulseServer) : std::nullopt);
        EXPECT_EQ(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << c.what;
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Driver) << c.what;
        EXPECT_EQ(openStream("a.wav", wavFile(clipSamples(10), 44100, 2, 16)), 0u) << c.what;
        EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::NotInitialised) << c.what;
    }

    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_EQ(sound.BASS_Init(2, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sound.BASS_ErrorGetCode(), sound_error::Device);
    EXPECT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << "a usable output still opens";
}

/// The library writing its output to a file (SDL's "disk" driver), in real time, in the
/// format it opened: 16-bit stereo at 44.1 kHz, the format of the clips below.
class DiskOutputTest : public SdlSoundLibraryTest {
  protected:
    void SetUp() override { ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0); }

    std::string output() const { return test::readFile(outputPath); }

    /// Waits until the output holds `copies` whole copies of `clip`, then until another
    /// clip's length of output has followed the last, so that a copy too many would show.
    ::testing::AssertionResult awaitCopies(const std::string& clip, std::size_t copies) {
        std::size_t last = 0;
        const bool found = waitUntil(
            [&] {
                const std::string out = output();
                if (countOf(out, clip) < copies) {
                    return false;
                }
                last = out.rfind(clip);
                return true;
            },
            10s);
        if (!found) {
            return ::testing::AssertionFailure()
                   << "the output never held " << copies << " copies of the clip";
        }
        waitUntil([&] { return fileSize(outputPath) > last + 2 * clip.size() + 16384; }, 10s);
        const std::size_t seen = countOf(output(), clip);
        if (seen != copies) {
            return ::testing::AssertionFailure() << seen << " copies instead of " << copies;
        }
        return ::testing::AssertionSuccess();
    }

    const std::string outputPath = dir.file("output.raw");
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv disk{"SDL_DISKAUDIOFILE", outputPath};
};

TEST_F(DiskOutputTest, PlayGoesOnWhileSoundingAndStartsAgainAfterTheEnd) {
    const std::string clip = clipSamples(22050); // 0.5 s
    const std::string start = clip.substr(0, 400);
    const std::uint32_t stream = openStream("alert.wav", wavFile(clip, 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    const auto startsHeard = [&] { return countOf(output(), start); };

    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(waitUntil([&] { return startsHeard() == 1; }, 10s));
    // Still sounding: it goes on, with neither a second copy nor a new start.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(awaitCopies(clip, 1));
    EXPECT_EQ(startsHeard(), 1u);

    // Played to its end: it plays again, whole, from its start.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    EXPECT_TRUE(awaitCopies(clip, 2));

    // With restart, a sounding stream starts over: a cut copy, then a whole one.
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);
    ASSERT_TRUE(waitUntil([&] { return startsHeard() == 3; }, 10s));
    ASSERT_NE(sound.BASS_ChannelPlay(stream, true), 0);
    EXPECT_TRUE(awaitCopies(clip, 3));
    EXPECT_EQ(startsHeard(), 4u);
}

TEST_F(DiskOutputTest, AClipInAnotherFormatIsConvertedAndPlaysForItsLength) {
    // 0.2 s of 8-bit mono at 22.05 kHz: a square wave far from silence.
    std::string samples;
    for (int i = 0; i < 4410; ++i) {
        samples += static_cast<char>((i / 20) % 2 == 0 ? 0x20 : 0xe0);
    }
    const std::uint32_t stream = openStream("mono.wav", wavFile(samples, 22050, 1, 8));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);

    // The sound ends where the output falls silent again, about 8820 frames later.
    const auto soundingFrames = [&]() -> std::optional<std::size_t> {
        const std::string out = output();
        const std::size_t frames = out.size() / 4;
        std::size_t first = frames;
        std::size_t last = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            if (out.compare(f * 4, 4, std::string(4, '\0')) != 0) {
                first = std::min(first, f);
                last = f;
            }
        }
        if (first == frames || frames < last + 8820) {
            return std::nullopt;
        }
        return last - first + 1;
    };
    ASSERT_TRUE(waitUntil([&] { return soundingFrames().has_value(); }, 10s));
    EXPECT_NEAR(static_cast<double>(*soundingFrames()), 8820.0, 200.0);
}

/// A PulseAudio server of its own with a null sink, and a recorder on the sink's monitor.
class PulseAudioTest : public SdlSoundLibraryTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
        test::writeFile(dir.file("server.pa"),
                        "load-module module-null-sink sink_name=ticker_test "
                        "format=s16le rate=44100 channels=2\n"
                        "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                            socketPath +
                            "\n"
                            "set-default-sink ticker_test\n");
        server =
            spawn({"pulseaudio", "-n", "-F", dir.file("server.pa"), "--exit-idle-time=-1",
                   "--daemonize=no", "--disallow-exit", "--log-target=stderr", "--log-level=error"},
                  "");
        ASSERT_GT(server, 0) << "pulseaudio would not start";
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socketPath); }, 10s))
            << "pulseaudio did not come up";
        recorder = spawn({"parec", "-d", "ticker_test.monitor", "--format=s16le", "--rate=44100",
                          "--channels=2", "--latency-msec=20"},
                         recordingPath);
        ASSERT_GT(recorder, 0);
        ASSERT_TRUE(waitUntil([&] { return fileSize(recordingPath) > 0; }, 10s))
            << "nothing recorded";
    }

    void TearDown() override {
        sound.BASS_Free();
        for (const pid_t pid : {recorder, server}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    /// Starts `argv` with its output to `output` (none when empty); its process id.
    static pid_t spawn(const std::vector<std::string>& argv, const std::string& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    const std::string socketPath = dir.file("native");
    const std::string recordingPath = dir.file("recording.raw");
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path()};
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv driver{"SDL_AUDIODRIVER", "pulseaudio"};
    ScopedEnv pulse{"PULSE_SERVER", "unix:" + dir.file("native")};
    pid_t server = -1;
    pid_t recorder = -1;
};

TEST_F(PulseAudioTest, TheWholeClipReachesTheSoundServer) {
    ASSERT_NE(sound.BASS_Init(1, 44100, 0, nullptr, nullptr), 0)
        << "code " << sound.BASS_ErrorGetCode();
    // The recording runs before the clip plays; the output itself is opened only for
    // the clip, primed with a moment of silence that the server's start may swallow.
    const std::uintmax_t atOpen = fileSize(recordingPath);
    ASSERT_TRUE(waitUntil([&] { return fileSize(recordingPath) > atOpen + 88200; }, 10s))
        << "the sound server does not take the output";

    const int frames = 13230; // 0.3 s
    const std::uint32_t stream =
        openStream("alert.wav", wavFile(clipSamples(frames), 44100, 2, 16));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sound.BASS_ChannelPlay(stream, false), 0);

    // Every frame of the clip is unique, so the recording tells which of them arrived. A
    // loaded machine may make the server or the recorder drop a block now and then (one run
    // lost 6.5 %, some 20 ms); a start swallowed or an end cut off loses far more. The end of
    // the clip must be there.
    const auto framesHeard = [&] {
        const std::string recording = test::readFile(recordingPath);
        std::vector<bool> heard(frames, false);
        for (std::size_t at = 0; at + 4 <= recording.size(); at += 4) {
            const auto left =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(recording[at]) |
                                          (static_cast<std::uint8_t>(recording[at + 1]) << 8));
            const auto right =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(recording[at + 2]) |
                                          (static_cast<std::uint8_t>(recording[at + 3]) << 8));
            if (left >= 1000 && left < 1000 + frames && right == -left) {
                heard[static_cast<std::size_t>(left - 1000)] = true;
            }
        }
        return heard;
    };
    std::vector<bool> heard;
    waitUntil(
        [&] {
            heard = framesHeard();
            return heard.back();
        },
        10s);
    ASSERT_TRUE(heard.back()) << "the clip's last frame never reached the sound server";
    EXPECT_GE(std::count(heard.begin(), heard.end(), true), frames * 90 / 100);
}

} // namespace
} // namespace ticker
