#include "app/alert_sound.h"

#include "app/error_report.h"
#include "platform/app_services.h"
#include "platform/atomic_file.h"
#include "platform/file_helpers.h"
#include "platform/sound_library.h"

#include <string_view>
#include <vector>

namespace ticker {

namespace {
constexpr std::int32_t kOutputDevice = 1;
constexpr std::uint32_t kOutputRate = 44100;
} // namespace

void AlertSound::openSoundSystem(WindowBase& bar) {
    if (sound_.BASS_Init(kOutputDevice, kOutputRate, 0, &bar, nullptr) == 0) {
        Error_(sound_, messages_, &bar, kMsgSoundInitFailed);
    }
}

void AlertSound::PrepareAlertSound(WindowBase& caller) {
    const std::string path = programFile(app_.programFolder(), kAlertFileName);
    // The stream being replaced may still read the file: release it first.
    if (AlertStream_ != 0) {
        sound_.BASS_StreamFree(AlertStream_);
        AlertStream_ = 0;
    }
    {
        // A working copy for the sound library, deleted at shut-down: no need to wait for
        // the disk. The resource's bytes go before the library reads the copy (800 KB each).
        const std::vector<std::uint8_t> wave = app_.loadResource("BREAKINGNEWS", "WAVE");
        replaceFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()), false);
    }
    AlertStream_ = sound_.BASS_StreamCreateFile(false, path, 0, 0, 0);
    if (AlertStream_ == 0) {
        Error_(sound_, messages_, &caller, kMsgStreamFailed);
    }
}

void AlertSound::PlayAlertSound() {
    sound_.BASS_ChannelPlay(AlertStream_, false);
}

void AlertSound::closeSoundSystem() {
    sound_.BASS_Free();
}

} // namespace ticker
