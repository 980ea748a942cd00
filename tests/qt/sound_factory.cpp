// The Qt platform's side of the sound library's contract tests (tests/contract/): the SDL2
// sound library, and the outputs SDL2 is pointed at through its environment: drivers that
// cannot work, its "dummy" driver, its "disk" driver writing the output to a file in real
// time, and a PulseAudio server of the test's own with a recorder on its sink.
#include "tests/contract/sound_contract.h"

#include "platform/qt/sdl_sound_library.h"
#include "tests/platform/platform_test_helpers.h"
#include "tests/support/local_servers.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ticker::test {

namespace {

using namespace std::chrono_literals;

std::uintmax_t fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

/// SDL2's audio driver and what it is given, through the environment, for as long as the
/// object lives.
class SdlEnvironment : public ArrangedSoundOutput {
  public:
    SdlEnvironment(const char* driver, std::optional<std::string> diskFile,
                   std::optional<std::string> pulseServer)
        : driver_("SDL_AUDIODRIVER", driver), disk_("SDL_DISKAUDIOFILE", std::move(diskFile)),
          pulse_("PULSE_SERVER", std::move(pulseServer)) {}

  private:
    ScopedEnv driver_;
    ScopedEnv disk_;
    ScopedEnv pulse_;
};

/// SDL2's "disk" driver, which writes the output to a file in real time, in the format the
/// library opened it in: 16-bit stereo at 44.1 kHz.
class DiskFileOutput : public ArrangedSoundOutput {
  public:
    DiskFileOutput() { recording = file_; }

  private:
    TempDir folder_;
    const std::string file_ = folder_.file("output.raw");
    ScopedEnv driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv disk_{"SDL_DISKAUDIOFILE", file_};
};

/// Starts `argv` with its standard output to `output` (none when empty); its process id, or
/// -1 when it would not start.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output) {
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

/// A PulseAudio server of its own with a null sink in the output's format, and a recorder on
/// the sink's monitor; SDL2 plays to it.
class PulseAudioServer : public ArrangedSoundOutput {
  public:
    PulseAudioServer() {
        ::chmod(folder_.path().c_str(), 0700);
        const std::string socket = folder_.file("native");
        recording = folder_.file("recording.raw");
        // On a loaded machine this recording has now and then missed up to 11 ms at a clip's
        // start (a late buffer of the output, it seems). The server's swallowing of a new
        // stream's start, which the library's leading silence guards against, loses as
        // much: here the check of a clip's start is weaker than on other outputs.
        startFramesMissed = 882;
        writeFile(folder_.file("server.pa"),
                  "load-module module-null-sink sink_name=ticker_test "
                  "format=s16le rate=44100 channels=2\n"
                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                      socket + "\nset-default-sink ticker_test\n");
        server_ =
            spawn({"pulseaudio", "-n", "-F", folder_.file("server.pa"), "--exit-idle-time=-1",
                   "--daemonize=no", "--disallow-exit", "--log-target=stderr", "--log-level=error"},
                  "");
        if (server_ <= 0 || !waitUntil([&] { return std::filesystem::exists(socket); }, 10s)) {
            unavailable = "pulseaudio would not start";
            return;
        }
        recorder_ = spawn({"parec", "-d", "ticker_test.monitor", "--format=s16le", "--rate=44100",
                           "--channels=2", "--latency-msec=20"},
                          recording);
        if (recorder_ <= 0 || !waitUntil([&] { return fileSize(recording) > 0; }, 10s)) {
            unavailable = "parec records nothing";
        }
    }
    ~PulseAudioServer() override {
        for (const pid_t pid : {recorder_, server_}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

  private:
    TempDir folder_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.path()};
    ScopedEnv home_{"HOME", folder_.path()};
    ScopedEnv driver_{"SDL_AUDIODRIVER", "pulseaudio"};
    ScopedEnv pulse_{"PULSE_SERVER", "unix:" + folder_.file("native")};
    pid_t server_ = -1;
    pid_t recorder_ = -1;
};

} // namespace

std::vector<SoundOutputSetting> soundOutputsThatDoNotWork() {
    return {
        {"UnknownDriver",
         [] {
             return std::make_unique<SdlEnvironment>("no-such-driver", std::nullopt, std::nullopt);
         }},
        {"OutputThatWillNotOpen",
         [] {
             return std::make_unique<SdlEnvironment>("disk", "/nonexistent/ticker/out.raw",
                                                     std::nullopt);
         }},
        {"NoSoundServer",
         [] {
             return std::make_unique<SdlEnvironment>("pulseaudio", std::nullopt,
                                                     "unix:/nonexistent/pulse/native");
         }},
    };
}

SoundOutputSetting workingSoundOutput() {
    return {"Dummy",
            [] { return std::make_unique<SdlEnvironment>("dummy", std::nullopt, std::nullopt); }};
}

std::vector<SoundOutputSetting> recordedSoundOutputs() {
    return {
        {"DiskFile", [] { return std::make_unique<DiskFileOutput>(); }},
        {"PulseAudio", [] { return std::make_unique<PulseAudioServer>(); }},
    };
}

std::unique_ptr<SoundLibrary> makeSoundLibrary() {
    return std::make_unique<SdlSoundLibrary>();
}

} // namespace ticker::test
