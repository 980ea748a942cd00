#pragma once

#include "platform/sound_library.h"
#include "platform/win32/win32_api.h"

#include <mmsystem.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ticker {

class Win32MessageWindow;

/// A sound file's PCM samples and the format they are in, as waveOut plays them.
struct WaveClip {
    /// WAVEFORMATEX, followed by its extra bytes for WAVE_FORMAT_EXTENSIBLE.
    std::vector<std::uint8_t> format;
    std::vector<std::uint8_t> samples;
    const WAVEFORMATEX& waveFormat() const {
        return *reinterpret_cast<const WAVEFORMATEX*>(format.data());
    }
};

/// Reads a RIFF WAVE file: its "fmt " chunk (PCM, or WAVE_FORMAT_EXTENSIBLE holding PCM: 1
/// to 8 channels of 8, 16, 24 or 32 bits) and its "data" chunk, in whichever order they come,
/// other chunks passed over. A data chunk longer than the file is taken to the file's end, in
/// whole frames. Nothing for anything else (compressed or floating-point sound, a broken
/// header, no data chunk).
std::optional<WaveClip> parseWave(const std::string& bytes);

/// The sound library over waveOut, used on the user-interface thread. `BASS_Init` checks that
/// the system's default output (the wave mapper) opens, as 16-bit stereo at the rate asked
/// for, and lets it go again; a stream is a WAVE file's PCM read whole when it is opened, and
/// played as it is (the wave mapper converts it for the device). The output is open only
/// while a clip sounds: a play opens it and hands it the whole clip between two quarters of
/// a second of silence (a sound server may swallow the start of a new stream, and the
/// driver is done with the last buffer before it has been heard), and returns at once; the
/// end of the silence after the clip (WOM_DONE, posted from the driver's callback to the
/// services' message window) closes it, on the user-interface thread, which never waits for
/// the sound.
/// One stream sounds at a time: playing a stream stops another one that is sounding.
///
/// Error codes (`sound_error`), as `BASS_ErrorGetCode` reports them:
/// * `Driver`: the system has no output device, or the output would not open;
/// * `Device`: a device number other than 1 or -1;
/// * `AlreadyInitialised`: `BASS_Init` while the library is open;
/// * `NotInitialised`: opening a stream, or `BASS_Free`, while it is closed;
/// * `FileOpen`: the file is missing, not a plain file or cannot be read;
/// * `FileFormat`: not a PCM WAVE file (`parseWave`), one the output cannot take, or the
///   offset lies past the file's end;
/// * `Memory`: the file would be unreasonably large (over 64 MiB);
/// * `Handle`: not a stream of this library (never made, or released already);
/// * `Unknown`: `fromMemory` true, or the output refusing the samples.
class Win32SoundLibrary : public SoundLibrary {
  public:
    Win32SoundLibrary();
    /// Releases everything as `BASS_Free` does.
    ~Win32SoundLibrary() override;
    Win32SoundLibrary(const Win32SoundLibrary&) = delete;
    Win32SoundLibrary& operator=(const Win32SoundLibrary&) = delete;

    std::int32_t BASS_Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                           WindowBase* window, const void* clsid) override;
    std::uint32_t BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                        std::uint64_t offset, std::uint64_t length,
                                        std::uint32_t flags) override;
    std::int32_t BASS_ChannelPlay(std::uint32_t handle, bool restart) override;
    std::int32_t BASS_StreamFree(std::uint32_t handle) override;
    std::int32_t BASS_Free() override;
    std::int32_t BASS_ErrorGetCode() override;

    /// True while the output device is open (a clip sounds, or its end has not been seen).
    bool outputOpen() const { return output_ != nullptr; }

  private:
    /// What the driver's callback needs of an opened output: where to say that it is done.
    struct Playback {
        HWND window = nullptr;
        UINT message = 0;
        std::uint64_t number = 0;
    };
    static void CALLBACK outputCallback(HWAVEOUT output, UINT message, DWORD_PTR instance,
                                        DWORD_PTR, DWORD_PTR);

    std::int32_t record(std::int32_t code);
    /// Stops the clip sounding, if any, and closes the output.
    void closeOutput();
    /// The clip of playback `number` has ended.
    void clipEnded(std::uint64_t number);

    Win32MessageWindow& window_;
    UINT doneMessage_ = 0;
    bool initialised_ = false;
    std::map<std::uint32_t, WaveClip> streams_;
    std::uint32_t nextHandle_ = 1;
    HWAVEOUT output_ = nullptr;
    /// The moments of silence before and after the clip, and the clip.
    std::vector<std::uint8_t> silence_;
    WAVEHDR before_{};
    WAVEHDR header_{};
    WAVEHDR after_{};
    std::unique_ptr<Playback> playback_;
    std::uint64_t playbacks_ = 0;
    /// The stream whose clip the output plays; 0 for none.
    std::uint32_t sounding_ = 0;
    std::int32_t lastError_ = sound_error::Ok;
};

} // namespace ticker
