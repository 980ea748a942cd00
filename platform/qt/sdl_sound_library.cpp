#include "platform/qt/sdl_sound_library.h"

#include "platform/product.h"
#include "platform/sound_file.h"

#include <SDL.h>

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace ticker {

namespace {

constexpr std::uint32_t kDefaultRate = 44100;
/// Samples per device buffer: about 93 ms at 44.1 kHz. An alert may start that late; a
/// shorter buffer runs dry on a busy machine and the sound breaks up.
constexpr Uint16 kBufferFrames = 4096;
/// Files and decoded clips beyond these sizes are refused rather than held in memory.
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
    decltype(&SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_free) free = nullptr;
    decltype(&SDL_realloc) realloc = nullptr;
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
        find(functions.RWFromFile, "SDL_RWFromFile");
        find(functions.SetHint, "SDL_SetHint");
        find(functions.free, "SDL_free");
        find(functions.realloc, "SDL_realloc");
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

/// Opens the bytes of the file at `path` for SDL to read: `length` bytes (0: to the end) from
/// `offset`. The whole file is read by SDL itself, straight into the clip's memory; a part of
/// one is read into `bytes` first.
std::int32_t openFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length,
                           std::string& bytes, SDL_RWops*& source) {
    SoundFilePart part;
    if (const std::int32_t code = soundFilePart(path, offset, length, part);
        code != sound_error::Ok) {
        return code;
    }
    if (part.whole) {
        source = sdl().RWFromFile(path.c_str(), "rb");
        return source ? sound_error::Ok : sound_error::FileOpen;
    }
    if (const std::int32_t code = readSoundFileRange(path, offset, part.bytes, bytes);
        code != sound_error::Ok) {
        return code;
    }
    source = sdl().RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return source ? sound_error::Ok : sound_error::Memory;
}

/// Decodes the WAV file `source` (closed here) into samples of the output's format, in the
/// memory SDL decoded it into: a clip in the output's format is not copied.
std::int32_t decodeWav(SDL_RWops* source, const SDL_AudioSpec& output,
                       SdlSoundLibrary::Clip& clip) {
    SDL_AudioSpec wav{};
    Uint8* decoded = nullptr;
    Uint32 length = 0;
    if (sdl().LoadWAV_RW(source, 1, &wav, &decoded, &length) == nullptr) {
        return sound_error::FileFormat;
    }
    SdlSoundLibrary::Samples samples(decoded);

    // One pass over the whole clip (an SDL_AudioStream would hold back its last samples).
    SDL_AudioCVT cvt{};
    const int built = sdl().BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, output.format,
                                          output.channels, output.freq);
    if (built < 0) {
        return sound_error::FileFormat;
    }
    const std::uint64_t workBytes =
        static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(cvt.len_mult);
    if (workBytes > kMaxSampleBytes) {
        return sound_error::Memory;
    }
    if (built == 0 || length == 0) {
        clip = {std::move(samples), length};
        return sound_error::Ok;
    }
    // Converted in place, in room for the conversion's steps.
    auto* work =
        static_cast<Uint8*>(sdl().realloc(samples.get(), static_cast<std::size_t>(workBytes)));
    if (work == nullptr) {
        return sound_error::Memory;
    }
    samples.release();
    samples.reset(work);
    cvt.buf = work;
    cvt.len = static_cast<int>(length);
    if (sdl().ConvertAudio(&cvt) != 0) {
        return sound_error::Unknown;
    }
    clip = {std::move(samples), static_cast<std::size_t>(cvt.len_cvt)};
    return sound_error::Ok;
}

} // namespace

SdlLoading::SdlLoading() : thread_([] { loadSdl(); }) {}

SdlLoading::~SdlLoading() {
    thread_.join();
}

void SdlSoundLibrary::SdlFree::operator()(std::uint8_t* memory) const {
    sdl().free(memory);
}

SdlSoundLibrary::~SdlSoundLibrary() {
    closeOutput();
}

std::int32_t SdlSoundLibrary::record(std::int32_t code) {
    lastError_ = code;
    return code == sound_error::Ok ? 1 : 0;
}

std::int32_t SdlSoundLibrary::BASS_Init(std::int32_t device, std::uint32_t freq,
                                        std::uint32_t /*flags*/, WindowBase* /*window*/,
                                        const void* /*clsid*/) {
    if (initialised_) {
        return record(sound_error::AlreadyInitialised);
    }
    if (device != 1 && device != -1) {
        return record(sound_error::Device);
    }
    if (loadSdl() == nullptr) {
        return record(sound_error::Driver);
    }
    // The names a sound server shows for the ticker's output.
    sdl().SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppTitle);
    sdl().SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Breaking news alert");
    // Starting audio starts SDL's events too, whose handlers would take SIGINT and
    // SIGTERM for a quit event nobody reads: the program handles its signals itself.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return record(sound_error::Driver);
    }
    wanted_ = SDL_AudioSpec{};
    wanted_.freq = static_cast<int>(freq != 0 && freq <= 384000 ? freq : kDefaultRate);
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
            return record(sound_error::Driver);
        }
        closeAt_ = std::chrono::steady_clock::now();
        stopping_ = false;
    }
    initialised_ = true;
    closer_ = std::thread([this] { closeWhenQuiet(); });
    return record(sound_error::Ok);
}

bool SdlSoundLibrary::openDevice() {
    // No changes allowed: SDL converts to whatever the hardware takes, so every stream
    // is decoded into exactly this format, and every later opening has it too.
    device_ = sdl().OpenAudioDevice(nullptr, 0, &wanted_, &output_, 0);
    return device_ != 0;
}

void SdlSoundLibrary::closeWhenQuiet() {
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

std::uint32_t SdlSoundLibrary::BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                                     std::uint64_t offset, std::uint64_t length,
                                                     std::uint32_t /*flags*/) {
    if (!initialised_) {
        return static_cast<std::uint32_t>(record(sound_error::NotInitialised));
    }
    if (fromMemory) {
        return static_cast<std::uint32_t>(record(sound_error::Unknown));
    }
    std::string bytes;
    SDL_RWops* source = nullptr;
    if (const std::int32_t code = openFileRange(path, offset, length, bytes, source);
        code != sound_error::Ok) {
        return static_cast<std::uint32_t>(record(code));
    }
    Clip clip;
    if (const std::int32_t code = decodeWav(source, output_, clip); code != sound_error::Ok) {
        return static_cast<std::uint32_t>(record(code));
    }
    if (nextHandle_ == 0) {
        nextHandle_ = 1;
    }
    const std::uint32_t handle = nextHandle_++;
    streams_[handle] = std::move(clip);
    record(sound_error::Ok);
    return handle;
}

std::int32_t SdlSoundLibrary::BASS_ChannelPlay(std::uint32_t handle, bool restart) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    std::unique_lock lock(mutex_);
    // Still sounding: the queue holds the rest of this clip.
    if (!restart && sounding_ == handle && device_ != 0 && sdl().GetQueuedAudioSize(device_) > 0) {
        return record(sound_error::Ok);
    }
    const bool fresh = device_ == 0;
    // Some drivers have one device only: a close still under way must end first.
    wake_.wait(lock, [this] { return !closing_; });
    if (fresh && !openDevice()) {
        return record(sound_error::Driver);
    }
    sdl().ClearQueuedAudio(device_);
    sounding_ = handle;
    const auto bytesPerSecond = static_cast<std::int64_t>(output_.freq) * output_.channels *
                                SDL_AUDIO_BITSIZE(output_.format) / 8;
    if (fresh) {
        const std::vector<std::uint8_t> silence(
            static_cast<std::size_t>(bytesPerSecond * kPrimingMilliseconds / 1000 / 4 * 4),
            output_.silence);
        sdl().QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size()));
    }
    const Clip& clip = stream->second;
    if (clip.size != 0 &&
        sdl().QueueAudio(device_, clip.samples.get(), static_cast<Uint32>(clip.size)) != 0) {
        return record(sound_error::Unknown);
    }
    sdl().PauseAudioDevice(device_, 0);
    closeAt_ = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<std::int64_t>(clip.size) * 1000 /
                                         std::max<std::int64_t>(bytesPerSecond, 1)) +
               kCloseAfterClip;
    wake_.notify_all();
    return record(sound_error::Ok);
}

std::int32_t SdlSoundLibrary::BASS_StreamFree(std::uint32_t handle) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    if (sounding_ == handle) {
        const std::lock_guard lock(mutex_);
        if (device_ != 0) {
            sdl().ClearQueuedAudio(device_);
        }
        sounding_ = 0;
    }
    streams_.erase(stream);
    return record(sound_error::Ok);
}

std::int32_t SdlSoundLibrary::BASS_Free() {
    if (!initialised_) {
        return record(sound_error::NotInitialised);
    }
    closeOutput();
    return record(sound_error::Ok);
}

std::int32_t SdlSoundLibrary::BASS_ErrorGetCode() {
    return lastError_;
}

void SdlSoundLibrary::closeOutput() {
    streams_.clear();
    sounding_ = 0;
    if (!initialised_) {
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
    initialised_ = false;
}

} // namespace ticker
