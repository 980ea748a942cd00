/*
 * Keeps the sound library's state rules over a platform output. BASS_Init opens the output once,
 * and each stream is a file slice that is read, parsed as WAVE and prepared into a clip, kept in a
 * table keyed by handle. Play and free reach the clip through its handle and the output. Every
 * call stores its outcome through record, and BASS_ErrorGetCode returns it until the next call.
 */
#include "platform/sound_streams.h"

#include "platform/sound_file.h"

#include <utility>

namespace ticker {

namespace {

constexpr std::int32_t kFirstDevice = 1;
constexpr std::int32_t kDefaultDevice = -1;
constexpr std::uint32_t kDefaultRate = 44100;

} // namespace

SoundStreams::SoundStreams(std::unique_ptr<SoundOutput> output) : output_(std::move(output)) {}

SoundStreams::~SoundStreams() {
    // The output closes before the clips go, as in BASS_Free, so no clip is destroyed while it may
    // still sound.
    if (initialised_) {
        output_->close();
    }
    streams_.clear();
}

std::int32_t SoundStreams::record(std::int32_t code) {
    lastError_ = code;
    return code == sound_error::Ok ? 1 : 0;
}

std::int32_t SoundStreams::BASS_Init(std::int32_t device, std::uint32_t freq,
                                     std::uint32_t /*flags*/, WindowBase* /*window*/,
                                     const void* /*clsid*/) {
    if (initialised_) {
        return record(sound_error::AlreadyInitialised);
    }
    if (device != kFirstDevice && device != kDefaultDevice) {
        return record(sound_error::Device);
    }
    // A freq of 0 or above kMaxWaveRate falls back to 44100, while a freq of 48000 opens at 48000.
    const std::uint32_t rate = freq != 0 && freq <= kMaxWaveRate ? freq : kDefaultRate;
    if (const std::int32_t code = output_->open(rate); code != sound_error::Ok) {
        return record(code);
    }
    initialised_ = true;
    return record(sound_error::Ok);
}

std::uint32_t SoundStreams::BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                                  std::uint64_t offset, std::uint64_t length,
                                                  std::uint32_t /*flags*/) {
    // Every failure returns handle 0, which newHandle never hands out, so a caller can tell a
    // failure from a stream.
    const auto fail = [this](std::int32_t code) {
        return static_cast<std::uint32_t>(record(code));
    };
    if (!initialised_) {
        return fail(sound_error::NotInitialised);
    }
    if (fromMemory) {
        return fail(sound_error::Unknown);
    }
    std::string bytes;
    if (const std::int32_t code = readSoundFilePart(path, offset, length, bytes);
        code != sound_error::Ok) {
        return fail(code);
    }
    WaveSound sound;
    if (const std::int32_t code = parseWave(bytes, sound); code != sound_error::Ok) {
        return fail(code);
    }
    std::unique_ptr<SoundOutput::Clip> clip;
    if (const std::int32_t code = output_->prepare(sound, clip); code != sound_error::Ok) {
        return fail(code);
    }
    const std::uint32_t handle = newHandle();
    streams_[handle] = std::move(clip);
    record(sound_error::Ok);
    return handle;
}

std::uint32_t SoundStreams::newHandle() {
    // Skips 0 and any handle still in the table; once the counter wraps past its largest value it
    // passes 0 and takes only numbers that have been freed.
    while (nextHandle_ == 0 || streams_.count(nextHandle_) != 0) {
        ++nextHandle_;
    }
    return nextHandle_++;
}

std::int32_t SoundStreams::BASS_ChannelPlay(std::uint32_t handle, bool restart) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    const SoundOutput::Clip& clip = *stream->second;
    // With restart false, a clip that is still sounding is left alone and the call counts as a
    // success.
    if (!restart && output_->sounding(clip)) {
        return record(sound_error::Ok);
    }
    return record(output_->play(clip));
}

std::int32_t SoundStreams::BASS_StreamFree(std::uint32_t handle) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    // The clip is stopped before the table drops it, since erasing the entry destroys the clip the
    // output may still be reading.
    output_->stop(*stream->second);
    streams_.erase(stream);
    return record(sound_error::Ok);
}

std::int32_t SoundStreams::BASS_Free() {
    if (!initialised_) {
        return record(sound_error::NotInitialised);
    }
    // The output first: a clip that sounds is still being read.
    output_->close();
    streams_.clear();
    initialised_ = false;
    return record(sound_error::Ok);
}

std::int32_t SoundStreams::BASS_ErrorGetCode() {
    return lastError_;
}

} // namespace ticker
