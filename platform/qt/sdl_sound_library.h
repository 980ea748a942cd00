#pragma once

#include "platform/sound_streams.h"

#include <thread>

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

/// The sound library over SDL2 audio, with the rules of `SoundStreams`. The output is the
/// default device, opened as 16-bit stereo at the rate asked for; a stream is decoded whole
/// into that format when it is made: PCM of any size and rate the WAVE reader takes, and the
/// other codings SDL2 decodes (floating point, ADPCM, A-law, mu-law). Playing queues the
/// samples on the device, so the call returns at once and the clip plays to its end by
/// itself.
///
/// The output device is open only while a clip sounds: an open device streams silence
/// to the sound server all the time, which would cost a ticker that waits for news most
/// of the day a steady share of the processor. `BASS_Init` opens it once to know that
/// it works and in which format, then lets it go; a play opens it again, and a helper
/// thread closes it a moment after the clip has ended.
///
/// What the output adds to the codes of `SoundStreams`: `Driver` when SDL2 could not be
/// loaded, no audio driver could start, or the device would not open (no sound hardware, no
/// sound server); `FileFormat` for a coding SDL2 does not decode or a format it cannot
/// convert; `Memory` for decoded samples beyond 256 MiB; `Unknown` when SDL2 refuses the
/// samples.
class SdlSoundLibrary : public SoundStreams {
  public:
    SdlSoundLibrary();
};

} // namespace ticker
