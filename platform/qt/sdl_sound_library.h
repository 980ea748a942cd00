#pragma once

#include "platform/sound_library.h"

#include <SDL_audio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ticker {

/// Loads SDL2 on a thread of its own, for a start-up that has other work to do meanwhile:
/// the sound library's first call waits for the loading to end. Without one, the first
/// call loads SDL2 itself. The destructor waits for the loading.
class SdlLoading {
  public:
    SdlLoading();
    ~SdlLoading();
    SdlLoading(const SdlLoading&) = delete;
    SdlLoading& operator=(const SdlLoading&) = delete;

  private:
    std::thread thread_;
};

/// The sound library over SDL2 audio. `BASS_Init` opens the default output device
/// (device 1, or -1) as 16-bit stereo at the rate asked for; a stream is a WAV file
/// decoded whole into that format when it is opened, and playing it queues its samples
/// on the device, so the call returns at once and the clip plays to its end by itself.
/// One stream sounds at a time: playing a stream stops another one that is sounding.
///
/// The output device is open only while a clip sounds: an open device streams silence
/// to the sound server all the time, which would cost a ticker that waits for news most
/// of the day a steady share of the processor. `BASS_Init` opens it once to know that
/// it works and in which format, then lets it go; a play opens it again, and a helper
/// thread closes it a moment after the clip has ended.
///
/// Error codes (`sound_error`), as `BASS_ErrorGetCode` reports them:
/// * `Driver`: SDL2 could not be loaded, no audio driver could start, or the output device
///   would not open (no sound hardware, no sound server);
/// * `Device`: a device number other than 1 or -1;
/// * `AlreadyInitialised`: `BASS_Init` while the output is open;
/// * `NotInitialised`: opening a stream, or `BASS_Free`, while the output is closed;
/// * `FileOpen`: the file is missing, not a plain file or cannot be read;
/// * `FileFormat`: the bytes are not a WAV file SDL decodes, or the offset lies past
///   the file's end;
/// * `Memory`: the file, or its decoded samples, would be unreasonably large;
/// * `Handle`: not a stream of this library (never made, or released already);
/// * `Unknown`: `fromMemory` true, or SDL refusing the samples.
class SdlSoundLibrary : public SoundLibrary {
  public:
    SdlSoundLibrary() = default;
    /// Releases everything as `BASS_Free` does.
    ~SdlSoundLibrary() override;

    std::int32_t BASS_Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                           WindowBase* window, const void* clsid) override;
    std::uint32_t BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                        std::uint64_t offset, std::uint64_t length,
                                        std::uint32_t flags) override;
    std::int32_t BASS_ChannelPlay(std::uint32_t handle, bool restart) override;
    std::int32_t BASS_StreamFree(std::uint32_t handle) override;
    std::int32_t BASS_Free() override;
    std::int32_t BASS_ErrorGetCode() override;

    /// Frees memory that SDL allocated.
    struct SdlFree {
        void operator()(std::uint8_t* memory) const;
    };
    using Samples = std::unique_ptr<std::uint8_t, SdlFree>;
    /// A stream's samples, in the output's format, in the memory SDL decoded them into.
    struct Clip {
        Samples samples;
        std::size_t size = 0;
    };

  private:
    /// Records `code` as the outcome of the running call.
    std::int32_t record(std::int32_t code);
    void closeOutput();
    /// Opens the output device in the format found at `BASS_Init`; false when it won't.
    bool openDevice();
    /// Closes the device once the clip has had its time (runs on `closer_`).
    void closeWhenQuiet();

    /// Whether `BASS_Init` succeeded and `BASS_Free` has not run since.
    bool initialised_ = false;
    SDL_AudioSpec wanted_{};
    SDL_AudioSpec output_{};
    /// Guards `device_`, `closeAt_` and `stopping_`, shared with `closer_`.
    std::mutex mutex_;
    std::condition_variable wake_;
    SDL_AudioDeviceID device_ = 0;
    std::chrono::steady_clock::time_point closeAt_{};
    bool stopping_ = false;
    /// The helper thread is closing a device (without holding the lock).
    bool closing_ = false;
    std::thread closer_;
    /// Each stream's samples.
    std::map<std::uint32_t, Clip> streams_;
    std::uint32_t nextHandle_ = 1;
    /// The stream whose samples were queued last; 0 for none.
    std::uint32_t sounding_ = 0;
    std::int32_t lastError_ = sound_error::Ok;
};

} // namespace ticker
