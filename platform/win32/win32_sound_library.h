#pragma once

#include "platform/sound_streams.h"

namespace ticker {

/// The sound library over waveOut, with the rules of `SoundStreams`, used on the
/// user-interface thread. `BASS_Init` checks that the system's default output (the wave
/// mapper) opens, as 16-bit stereo at the rate asked for, and lets it go again; a stream is a
/// WAVE file's PCM, kept whole when it is made and played as it is (the wave mapper converts
/// it for the device). The output is open only while a clip sounds: a play opens it and
/// hands it the whole clip between two quarters of a second of silence (a sound server may
/// swallow the start of a new stream, and the driver is done with the last buffer before it
/// has been heard), and returns at once; the end of the silence after the clip (WOM_DONE,
/// posted from the driver's callback to the services' message window) closes it, on the
/// user-interface thread, which never waits for the sound.
///
/// What the output adds to the codes of `SoundStreams`: `Driver` when the system has no
/// output device or the output would not open; `FileFormat` for a coding other than PCM, or
/// a PCM format the output cannot take; `Unknown` when the output refuses the samples.
class Win32SoundLibrary : public SoundStreams {
  public:
    Win32SoundLibrary();

    /// True while the output device is open (a clip sounds, or its end has not been seen).
    bool outputOpen() const;
};

} // namespace ticker
