#pragma once

#include "platform/sound_library.h"
#include "platform/wave_format.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ticker {

/// A platform's sound output under `SoundStreams`: the system's default output device, which
/// plays one clip at a time. Called on the user-interface thread only.
class SoundOutput {
  public:
    /// A sound made ready for this output, in the form the device plays it.
    class Clip {
      public:
        virtual ~Clip() = default;
    };

    virtual ~SoundOutput() = default;
    SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    /// Opens the default output device for 16-bit stereo at `rate` frames per second, to know
    /// that there is one that works; the output may let it go until a clip plays.
    /// `sound_error::Ok`, or `Driver` when there is no usable output.
    virtual std::int32_t open(std::uint32_t rate) = 0;
    /// Makes `sound` ready to play (its views are valid during the call only). `Ok` with
    /// `clip` set; `FileFormat` when the output does not play its coding or format, `Memory`
    /// when it would be unreasonably large, `Unknown` for any other refusal.
    virtual std::int32_t prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) = 0;
    /// Whether `clip` is sounding: started, and neither played to its end nor stopped.
    virtual bool sounding(const Clip& clip) = 0;
    /// Starts `clip` from its beginning, stopping any clip that sounds, and returns at once:
    /// the clip plays to its end by itself. `Ok`; `Driver` when the device would not open,
    /// `Unknown` when it refused the samples.
    virtual std::int32_t play(const Clip& clip) = 0;
    /// Stops `clip` if it sounds; it is released after the call.
    virtual void stop(const Clip& clip) = 0;
    /// Stops whatever sounds and lets the device go; `open` may follow.
    virtual void close() = 0;
};

/// The sound library's rules, the same on every platform, over a platform's output: which
/// call may run in which state, the stream table and its handles, the part of a file a
/// stream opens, the WAVE file in it, and the error code each call records.
///
/// * `BASS_Init`: `AlreadyInitialised` while open; `Device` for a device other than 1 (the
///   first real device) or -1 (the default, the same); the output's `Driver` when it has
///   none that works, the library staying closed. A rate of 0 or above 384 kHz opens at
///   44.1 kHz.
/// * `BASS_StreamCreateFile`: `NotInitialised` while closed; `Unknown` for `fromMemory`; the
///   codes of `soundFilePart` for the file (`FileOpen`, `FileFormat`, `Memory`); `FileFormat`
///   for bytes that are no WAVE file (`parseWave`) or a format the output refuses. A handle
///   is never 0 and never one still in use.
/// * `BASS_ChannelPlay`: `Handle` for anything but a stream made and not released since
///   (every stream goes with `BASS_Free`); with `restart` false, a stream still sounding goes
///   on; otherwise it starts from its beginning, stopping another that sounds; the output's
///   `Driver` or `Unknown` when it would not play.
/// * `BASS_StreamFree`: `Handle` as for playing; a sounding stream stops.
/// * `BASS_Free`: `NotInitialised` while closed; otherwise everything stops and goes.
/// * `BASS_ErrorGetCode`: the code of the latest other call, `Ok` after a success.
class SoundStreams : public SoundLibrary {
  public:
    explicit SoundStreams(std::unique_ptr<SoundOutput> output);
    /// Releases everything as `BASS_Free` does.
    ~SoundStreams() override;

    std::int32_t BASS_Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                           WindowBase* window, const void* clsid) override;
    std::uint32_t BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                        std::uint64_t offset, std::uint64_t length,
                                        std::uint32_t flags) override;
    std::int32_t BASS_ChannelPlay(std::uint32_t handle, bool restart) override;
    std::int32_t BASS_StreamFree(std::uint32_t handle) override;
    std::int32_t BASS_Free() override;
    std::int32_t BASS_ErrorGetCode() override;

    /// Whether `BASS_Init` succeeded and `BASS_Free` has not run since.
    bool initialised() const { return initialised_; }

  protected:
    SoundOutput& output() { return *output_; }
    const SoundOutput& output() const { return *output_; }

  private:
    /// Records `code` as the outcome of the running call; 1 for `Ok`, 0 otherwise.
    std::int32_t record(std::int32_t code);
    std::uint32_t newHandle();

    std::unique_ptr<SoundOutput> output_;
    bool initialised_ = false;
    std::map<std::uint32_t, std::unique_ptr<SoundOutput::Clip>> streams_;
    std::uint32_t nextHandle_ = 1;
    std::int32_t lastError_ = sound_error::Ok;
};

} // namespace ticker
