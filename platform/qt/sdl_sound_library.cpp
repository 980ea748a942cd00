#include "platform/qt/sdl_sound_library.h"

#include "platform/product.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>
#include <vector>

namespace ticker {

namespace {

/// Samples per device buffer: about 93 ms at 44.1 kHz. An alert may start that late; a
/// shorter buffer runs dry on a busy machine and the sound breaks up.
constexpr Uint16 kBufferFrames = 4096;
/// Decoded clips beyond this size are refused rather than held in memory.
constexpr std::uint64_t kMaxSampleBytes = 256 * 1024 * 1024;
/// How long the device stays open after a clip's last sample was queued to play.
constexpr std::chrono::milliseconds kCloseAfterClip{1500};
/// Silence queued ahead of a clip on a freshly opened device: a sound server may drop
/// the first few milliseconds of a new stream, and they should not be the clip's.
constexpr int kPrimingMilliseconds = 100;

/// SDL2, loaded when the sound library is first used rather than with the program: it and
/// the sound server's client libraries it brings are a good third of the libraries the
/// program loads, and loading them would hold up start-up before anything else could begin.
struct SdlFunctions {
    decltype(&SDL_BuildAudioCVT) BuildAudioCVT = nullptr;
    decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_ConvertAudio) ConvertAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_free) free = nullptr;
};

/// Loads SDL2 once (all callers wait for the first to finish); null when it cannot be loaded.
const SdlFunctions* loadSdl() {
    static SdlFunctions functions;
    static const SdlFunctions* loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        bool complete = true;
        const auto find = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            complete = complete && function != nullptr;
        };
        find(functions.BuildAudioCVT, "SDL_BuildAudioCVT");
        find(functions.ClearQueuedAudio, "SDL_ClearQueuedAudio");
        find(functions.CloseAudioDevice, "SDL_CloseAudioDevice");
        find(functions.ConvertAudio, "SDL_ConvertAudio");
        find(functions.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
        find(functions.InitSubSystem, "SDL_InitSubSystem");
        find(functions.LoadWAV_RW, "SDL_LoadWAV_RW");
        find(functions.OpenAudioDevice, "SDL_OpenAudioDevice");
        find(functions.PauseAudioDevice, "SDL_PauseAudioDevice");
        find(functions.QueueAudio, "SDL_QueueAudio");
        find(functions.QuitSubSystem, "SDL_QuitSubSystem");
        find(functions.RWFromConstMem, "SDL_RWFromConstMem");
        find(functions.SetHint, "SDL_SetHint");
        find(functions.free, "SDL_free");
        if (complete) {
            loaded = &functions;
        } else {
            dlclose(library);
        }
    });
    return loaded;
}

/// SDL's functions, once `loadSdl` found them.
const SdlFunctions& sdl() {
    return *loadSdl();
}

/// A stream's samples, in the output's format.
struct SdlClip : SoundOutput::Clip {
    std::vector<std::uint8_t> samples;
};

/// Samples in one of SDL's formats, before their conversion to the output's.
struct Decoded {
    SDL_AudioFormat format = 0;
    int channels = 0;
    int rate = 0;
    std::vector<std::uint8_t> bytes;
};

/// PCM as SDL takes it: 8-bit unsigned, 16- and 32-bit signed as they are, 24-bit widened to
/// 32 (SDL2 has no 24-bit format).
Decoded decodePcm(const WaveSound& sound) {
    Decoded decoded{AUDIO_S32LSB, sound.format.channels, static_cast<int>(sound.format.rate), {}};
    const std::string_view samples = sound.samples;
    if (sound.format.bits == 24) {
        decoded.bytes.reserve(samples.size() / 3 * 4);
        for (std::size_t at = 0; at + 3 <= samples.size(); at += 3) {
            decoded.bytes.push_back(0);
            decoded.bytes.insert(decoded.bytes.end(), samples.begin() + at,
                                 samples.begin() + at + 3);
        }
        return decoded;
    }
    decoded.format = sound.format.bits == 8    ? AUDIO_U8
                     : sound.format.bits == 16 ? AUDIO_S16LSB
                                               : AUDIO_S32LSB;
    decoded.bytes.assign(samples.begin(), samples.end());
    return decoded;
}

/// Another coding, decoded by SDL from the whole file: `FileFormat` when it does not decode it.
std::int32_t decodeOther(const WaveSound& sound, Decoded& decoded) {
    SDL_RWops* source =
        sdl().RWFromConstMem(sound.file.data(), static_cast<int>(sound.file.size()));
    if (source == nullptr) {
        return sound_error::Memory;
    }
    SDL_AudioSpec spec{};
    Uint8* bytes = nullptr;
    Uint32 length = 0;
    if (sdl().LoadWAV_RW(source, 1, &spec, &bytes, &length) == nullptr) {
        return sound_error::FileFormat;
    }
    decoded = {spec.format, spec.channels, spec.freq, {bytes, bytes + length}};
    sdl().free(bytes);
    return sound_error::Ok;
}

/// Converts `decoded` to the output's format in one pass over the whole clip (an
/// SDL_AudioStream would hold back its last samples).
std::int32_t convert(Decoded& decoded, const SDL_AudioSpec& output, SdlClip& clip) {
    SDL_AudioCVT cvt{};
    const int built = sdl().BuildAudioCVT(&cvt, decoded.format, decoded.channels, decoded.rate,
                                          output.format, output.channels, output.freq);
    if (built < 0) {
        return sound_error::FileFormat;
    }
    const std::uint64_t workBytes =
        static_cast<std::uint64_t>(decoded.bytes.size()) * static_cast<std::uint64_t>(cvt.len_mult);
    if (workBytes > kMaxSampleBytes) {
        return sound_error::Memory;
    }
    clip.samples = std::move(decoded.bytes);
    if (built == 0 || clip.samples.empty()) {
        return sound_error::Ok;
    }
    // Converted in place, in room for the conversion's steps.
    const std::size_t length = clip.samples.size();
    clip.samples.resize(static_cast<std::size_t>(workBytes));
    cvt.buf = clip.samples.data();
    cvt.len = static_cast<int>(length);
    if (sdl().ConvertAudio(&cvt) != 0) {
        return sound_error::Unknown;
    }
    clip.samples.resize(static_cast<std::size_t>(cvt.len_cvt));
    clip.samples.shrink_to_fit();
    return sound_error::Ok;
}

/// The default device of SDL2's audio.
class SdlOutput final : public SoundOutput {
  public:
    SdlOutput() = default;
    ~SdlOutput() override { close(); }

    std::int32_t open(std::uint32_t rate) override;
    std::int32_t prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) override;
    bool sounding(const Clip& clip) override;
    std::int32_t play(const Clip& clip) override;
    void stop(const Clip& clip) override;
    void close() override;

  private:
    /// Opens the output device in the format found at `open`; false when it won't.
    bool openDevice();
    /// Closes the device once the clip has had its time (runs on `closer_`).
    void closeWhenQuiet();

    /// Whether `open` succeeded and `close` has not run since.
    bool open_ = false;
    SDL_AudioSpec wanted_{};
    SDL_AudioSpec output_{};
    /// Guards `device_`, `closeAt_`, `stopping_` and `closing_`, shared with `closer_`.
    std::mutex mutex_;
    std::condition_variable wake_;
    SDL_AudioDeviceID device_ = 0;
    std::chrono::steady_clock::time_point closeAt_{};
    bool stopping_ = false;
    /// The helper thread is closing a device (without holding the lock).
    bool closing_ = false;
    std::thread closer_;
    /// The clip whose samples were queued last; null for none.
    const Clip* sounding_ = nullptr;
};

std::int32_t SdlOutput::open(std::uint32_t rate) {
    if (loadSdl() == nullptr) {
        return sound_error::Driver;
    }
    // The names a sound server shows for the ticker's output.
    sdl().SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppTitle);
    sdl().SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Breaking news alert");
    // Starting audio starts SDL's events too, whose handlers would take SIGINT and
    // SIGTERM for a quit event nobody reads: the program handles its signals itself.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return sound_error::Driver;
    }
    wanted_ = SDL_AudioSpec{};
    wanted_.freq = static_cast<int>(rate);
    wanted_.format = AUDIO_S16SYS;
    wanted_.channels = 2;
    wanted_.samples = kBufferFrames;
    // Opened once to know that there is an output, then let go until a clip plays. Closing
    // a device waits for its last buffer (a good part of a second), so the helper thread
    // does it, off the user-interface thread.
    {
        const std::lock_guard lock(mutex_);
        if (!openDevice()) {
            sdl().QuitSubSystem(SDL_INIT_AUDIO);
            return sound_error::Driver;
        }
        closeAt_ = std::chrono::steady_clock::now();
        stopping_ = false;
    }
    open_ = true;
    closer_ = std::thread([this] { closeWhenQuiet(); });
    return sound_error::Ok;
}

bool SdlOutput::openDevice() {
    // No changes allowed: SDL converts to whatever the hardware takes, so every stream
    // is decoded into exactly this format, and every later opening has it too.
    device_ = sdl().OpenAudioDevice(nullptr, 0, &wanted_, &output_, 0);
    return device_ != 0;
}

void SdlOutput::closeWhenQuiet() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (device_ == 0) {
            wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < closeAt_) {
            wake_.wait_until(lock, closeAt_);
            continue;
        }
        if (sdl().GetQueuedAudioSize(device_) > 0) {
            closeAt_ = std::chrono::steady_clock::now() + kCloseAfterClip;
            continue;
        }
        const SDL_AudioDeviceID device = device_;
        device_ = 0;
        closing_ = true;
        lock.unlock();
        sdl().CloseAudioDevice(device);
        lock.lock();
        closing_ = false;
        wake_.notify_all();
    }
}

std::int32_t SdlOutput::prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) {
    Decoded decoded;
    if (sound.format.pcm()) {
        decoded = decodePcm(sound);
    } else if (const std::int32_t code = decodeOther(sound, decoded); code != sound_error::Ok) {
        return code;
    }
    auto made = std::make_unique<SdlClip>();
    if (const std::int32_t code = convert(decoded, output_, *made); code != sound_error::Ok) {
        return code;
    }
    clip = std::move(made);
    return sound_error::Ok;
}

bool SdlOutput::sounding(const Clip& clip) {
    const std::lock_guard lock(mutex_);
    // The queue holds the rest of the clip queued last.
    return sounding_ == &clip && device_ != 0 && sdl().GetQueuedAudioSize(device_) > 0;
}

std::int32_t SdlOutput::play(const Clip& clip) {
    const auto& samples = static_cast<const SdlClip&>(clip).samples;
    std::unique_lock lock(mutex_);
    const bool fresh = device_ == 0;
    // Some drivers have one device only: a close still under way must end first.
    wake_.wait(lock, [this] { return !closing_; });
    if (fresh && !openDevice()) {
        return sound_error::Driver;
    }
    sdl().ClearQueuedAudio(device_);
    sounding_ = &clip;
    const auto bytesPerSecond = static_cast<std::int64_t>(output_.freq) * output_.channels *
                                SDL_AUDIO_BITSIZE(output_.format) / 8;
    if (fresh) {
        const std::vector<std::uint8_t> silence(
            static_cast<std::size_t>(bytesPerSecond * kPrimingMilliseconds / 1000 / 4 * 4),
            output_.silence);
        sdl().QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size()));
    }
    if (!samples.empty() &&
        sdl().QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size())) != 0) {
        return sound_error::Unknown;
    }
    sdl().PauseAudioDevice(device_, 0);
    closeAt_ = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<std::int64_t>(samples.size()) * 1000 /
                                         std::max<std::int64_t>(bytesPerSecond, 1)) +
               kCloseAfterClip;
    wake_.notify_all();
    return sound_error::Ok;
}

void SdlOutput::stop(const Clip& clip) {
    if (sounding_ != &clip) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (device_ != 0) {
        sdl().ClearQueuedAudio(device_);
    }
    sounding_ = nullptr;
}

void SdlOutput::close() {
    sounding_ = nullptr;
    if (!open_) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        if (device_ != 0) {
            sdl().CloseAudioDevice(device_);
            device_ = 0;
        }
    }
    wake_.notify_all();
    closer_.join();
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

} // namespace

SdlLoading::SdlLoading() : thread_([] { loadSdl(); }) {}

SdlLoading::~SdlLoading() {
    thread_.join();
}

SdlSoundLibrary::SdlSoundLibrary() : SoundStreams(std::make_unique<SdlOutput>()) {}

} // namespace ticker
