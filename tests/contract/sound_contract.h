#pragma once

// What the sound library's contract tests (sound_contract_test.cpp) ask of a platform: its
// sound library, and the sound outputs it can arrange for a test: none that works, one that
// works, and one whose sound is recorded.

#include "platform/sound_library.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ticker::test {

/// A sound output arranged for one test (an environment, a sound server of the test's own),
/// undone when the object goes. Made before the test's sound library and gone after it.
class ArrangedSoundOutput {
  public:
    virtual ~ArrangedSoundOutput() = default;
    ArrangedSoundOutput() = default;
    ArrangedSoundOutput(const ArrangedSoundOutput&) = delete;
    ArrangedSoundOutput& operator=(const ArrangedSoundOutput&) = delete;

    /// Why the platform cannot arrange this output here; the test is skipped with it. Empty
    /// when it is arranged.
    std::string unavailable;
    /// The file that records what reaches the output, growing while the test runs: raw
    /// 16-bit stereo at 44.1 kHz, little-endian. Empty for an output that is not recorded.
    std::string recording;
    /// Where the test's part of the recording begins: what comes before is earlier tests'.
    std::size_t recordingFrom = 0;
    /// How many of a clip's first frames the recording may miss now and then on a loaded
    /// machine, for reasons of the sound server's rather than the library's.
    std::size_t startFramesMissed = 0;
};

/// An arrangement of the platform's, named for the test's instance (letters and digits).
struct SoundOutputSetting {
    std::string name;
    std::function<std::unique_ptr<ArrangedSoundOutput>()> arrange;
};

/// The ways the platform runs without a usable sound output: `BASS_Init` fails on each.
std::vector<SoundOutputSetting> soundOutputsThatDoNotWork();
/// A sound output that works.
SoundOutputSetting workingSoundOutput();
/// Sound outputs that work and record what reaches them.
std::vector<SoundOutputSetting> recordedSoundOutputs();

/// The platform's sound library, closed.
std::unique_ptr<SoundLibrary> makeSoundLibrary();

} // namespace ticker::test
