// The Win32 platform's side of the sound library's contract tests (tests/contract/): the
// waveOut sound library on the output the process was started with. A test process has
// one output for its whole life: none (Wine's sound drivers turned off: the test runner's
// SoundNoOutput run), or a sound server of its own that records what reaches it
// (with-sound-server: the SoundWith... run). A test that the process's output does not suit
// is skipped.
#include "tests/contract/sound_contract.h"

#include "platform/win32/win32_sound_library.h"
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>

namespace ticker::test {

namespace {

/// The process's output as it is; `unavailable` when it is not what the test needs.
std::unique_ptr<ArrangedSoundOutput> processOutput(bool working, bool recorded) {
    auto output = std::make_unique<ArrangedSoundOutput>();
    const bool hasOutput = ::waveOutGetNumDevs() != 0;
    const char* recording = std::getenv("TICKER_TEST_RECORDING");
    if (!working && hasOutput) {
        output->unavailable = "this system has a sound output; the test runs without one";
    } else if (working && !hasOutput) {
        output->unavailable = "no sound output: run under tests/win32/with-sound-server";
    } else if (recorded && recording == nullptr) {
        output->unavailable = "no recording of the output: run under tests/win32/with-sound-server";
    } else if (recorded) {
        // One recording for the whole process: the test's part begins here, in whole frames.
        output->recording = recording;
        output->recordingFrom = readFile(recording).size() / 4 * 4;
    }
    return output;
}

} // namespace

std::vector<SoundOutputSetting> soundOutputsThatDoNotWork() {
    return {{"DriversTurnedOff", [] { return processOutput(false, false); }}};
}

SoundOutputSetting workingSoundOutput() {
    return {"SoundServer", [] { return processOutput(true, false); }};
}

std::vector<SoundOutputSetting> recordedSoundOutputs() {
    return {{"SoundServer", [] { return processOutput(true, true); }}};
}

std::unique_ptr<SoundLibrary> makeSoundLibrary() {
    return std::make_unique<Win32SoundLibrary>();
}

} // namespace ticker::test
