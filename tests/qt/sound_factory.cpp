// The Qt platform's side of the sound library's contract tests (tests/contract/): the SDL2
// sound library, and the outputs SDL2 is pointed at through its environment: drivers that
// cannot work, its "dummy" driver, its "disk" driver writing the output to a file in real
// time, and a sound server of the test's own with a recorder on its sink.
#include "tests/contract/sound_contract.h"

#include "platform/qt/sdl_sound_library.h"
#include "tests/platform/platform_test_helpers.h"
#include "tests/support/private_server.h"
#include "tests/support/temp_dir.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ticker::test {

namespace {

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

/// A sound server of the test's own (scripts/private-sound-server: PulseAudio with one null
/// sink) with a recorder on the sink; SDL2 plays to it.
class PulseAudioServer : public ArrangedSoundOutput {
  public:
    PulseAudioServer() {
        recording = folder_.file("recording.raw");
        // On a loaded machine this recording has now and then missed up to 11 ms at a clip's
        // start (a late buffer of the output, it seems). The server's swallowing of a new
        // stream's start, which the library's leading silence guards against, loses as
        // much: here the check of a clip's start is weaker than on other outputs.
        startFramesMissed = 882;
        try {
            // The helper prints the server's address and its sink's name, a tab between them,
            // once the recording of the sink has begun.
            server_.emplace("private-sound-server",
                            std::vector<std::string>{folder_.file("sound"), "--record", recording});
        } catch (const std::runtime_error& e) {
            unavailable = e.what();
            return;
        }
        pulse_.emplace("PULSE_SERVER", server_->line().substr(0, server_->line().find('\t')));
    }

  private:
    TempDir folder_;
    ScopedEnv driver_{"SDL_AUDIODRIVER", "pulseaudio"};
    std::optional<PrivateServer> server_;
    std::optional<ScopedEnv> pulse_;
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
