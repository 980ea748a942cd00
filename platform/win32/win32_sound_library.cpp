#include "platform/win32/win32_sound_library.h"

#include "platform/sound_file.h"
#include "platform/win32/win32_message_window.h"

#include <cstring>

namespace ticker {

namespace {

constexpr std::uint32_t kDefaultRate = 44100;
constexpr std::uint32_t kHighestRate = 384000;
/// Silence played before a clip, on the freshly opened output, and after it.
constexpr std::uint32_t kSilenceMilliseconds = 250;
constexpr WORD kExtensible = 0xFFFE;
/// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71, as its bytes lie.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

/// Reads `length` bytes (0: to the end) from `offset` of the file at `path`.
std::int32_t readFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length,
                           std::string& bytes) {
    SoundFilePart part;
    if (const std::int32_t code = soundFilePart(path, offset, length, part);
        code != sound_error::Ok) {
        return code;
    }
    return readSoundFileRange(path, offset, part.bytes, bytes);
}

WAVEFORMATEX outputFormat(std::uint32_t rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    return format;
}

} // namespace

std::optional<WaveClip> parseWave(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    std::optional<std::string> format;
    std::optional<std::pair<std::size_t, std::size_t>> data;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = littleEndian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        if (id == "fmt " && !format) {
            format = bytes.substr(body, available);
        } else if (id == "data" && !data) {
            data = std::make_pair(body, available);
        }
        if (size > bytes.size() - body) {
            break; // the last chunk, cut short
        }
        at = body + size + (size % 2); // chunks are padded to an even size
    }
    if (!format || !data || format->size() < 16) {
        return std::nullopt;
    }
    const auto tag = static_cast<WORD>(littleEndian(*format, 0, 2));
    const auto channels = static_cast<WORD>(littleEndian(*format, 2, 2));
    const std::uint32_t rate = littleEndian(*format, 4, 4);
    const auto blockAlign = static_cast<WORD>(littleEndian(*format, 12, 2));
    const auto bits = static_cast<WORD>(littleEndian(*format, 14, 2));
    bool pcm = tag == WAVE_FORMAT_PCM;
    if (tag == kExtensible && format->size() >= 40 && littleEndian(*format, 16, 2) >= 22) {
        pcm = std::memcmp(format->data() + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
    }
    if (!pcm || channels < 1 || channels > 8 || rate == 0 || rate > kHighestRate ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        blockAlign != channels * bits / 8) {
        return std::nullopt;
    }
    WaveClip clip;
    if (tag == WAVE_FORMAT_PCM) {
        clip.format.assign(sizeof(WAVEFORMATEX), 0);
        std::memcpy(clip.format.data(), format->data(), 16); // cbSize stays 0
    } else {
        clip.format.assign(format->begin(), format->begin() + 40);
        // The extra part is 22 bytes here, whatever the file said beyond it.
        clip.format[16] = 22;
        clip.format[17] = 0;
    }
    auto& waveFormat = *reinterpret_cast<WAVEFORMATEX*>(clip.format.data());
    waveFormat.nAvgBytesPerSec = rate * blockAlign;
    const std::size_t whole = data->second - data->second % blockAlign;
    clip.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data->first),
                        bytes.begin() + static_cast<std::ptrdiff_t>(data->first + whole));
    return clip;
}

Win32SoundLibrary::Win32SoundLibrary() : window_(Win32MessageWindow::instance()) {
    doneMessage_ = window_.addHandler(
        [this](WPARAM number, LPARAM) { clipEnded(static_cast<std::uint64_t>(number)); });
}

Win32SoundLibrary::~Win32SoundLibrary() {
    closeOutput();
    window_.removeHandler(doneMessage_);
}

std::int32_t Win32SoundLibrary::record(std::int32_t code) {
    lastError_ = code;
    return code == sound_error::Ok ? 1 : 0;
}

std::int32_t Win32SoundLibrary::BASS_Init(std::int32_t device, std::uint32_t freq,
                                          std::uint32_t /*flags*/, WindowBase* /*window*/,
                                          const void* /*clsid*/) {
    if (initialised_) {
        return record(sound_error::AlreadyInitialised);
    }
    if (device != 1 && device != -1) {
        return record(sound_error::Device);
    }
    if (::waveOutGetNumDevs() == 0) {
        return record(sound_error::Driver);
    }
    // Opened once to know that there is an output, then let go until a clip plays.
    const WAVEFORMATEX format =
        outputFormat(freq != 0 && freq <= kHighestRate ? freq : kDefaultRate);
    HWAVEOUT output = nullptr;
    if (::waveOutOpen(&output, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return record(sound_error::Driver);
    }
    ::waveOutClose(output);
    initialised_ = true;
    return record(sound_error::Ok);
}

std::uint32_t Win32SoundLibrary::BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                                       std::uint64_t offset, std::uint64_t length,
                                                       std::uint32_t /*flags*/) {
    if (!initialised_) {
        return static_cast<std::uint32_t>(record(sound_error::NotInitialised));
    }
    if (fromMemory) {
        return static_cast<std::uint32_t>(record(sound_error::Unknown));
    }
    std::string bytes;
    if (const std::int32_t code = readFileRange(path, offset, length, bytes);
        code != sound_error::Ok) {
        return static_cast<std::uint32_t>(record(code));
    }
    std::optional<WaveClip> clip = parseWave(bytes);
    // A format the output cannot take at all is known now rather than at the first play.
    if (!clip || ::waveOutOpen(nullptr, WAVE_MAPPER, &clip->waveFormat(), 0, 0,
                               WAVE_FORMAT_QUERY) == WAVERR_BADFORMAT) {
        return static_cast<std::uint32_t>(record(sound_error::FileFormat));
    }
    if (nextHandle_ == 0) {
        nextHandle_ = 1;
    }
    const std::uint32_t handle = nextHandle_++;
    streams_[handle] = std::move(*clip);
    record(sound_error::Ok);
    return handle;
}

std::int32_t Win32SoundLibrary::BASS_ChannelPlay(std::uint32_t handle, bool restart) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    // Still sounding: the output holds the rest of this clip.
    if (!restart && sounding_ == handle && output_ != nullptr &&
        (header_.dwFlags & WHDR_DONE) == 0) {
        return record(sound_error::Ok);
    }
    closeOutput();
    const WaveClip& clip = stream->second;
    if (clip.samples.empty()) {
        return record(sound_error::Ok);
    }
    playback_ = std::make_unique<Playback>(Playback{window_.hwnd(), doneMessage_, ++playbacks_});
    const MMRESULT opened =
        ::waveOutOpen(&output_, WAVE_MAPPER, &clip.waveFormat(),
                      reinterpret_cast<DWORD_PTR>(&Win32SoundLibrary::outputCallback),
                      reinterpret_cast<DWORD_PTR>(playback_.get()), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        output_ = nullptr;
        playback_.reset();
        return record(opened == WAVERR_BADFORMAT ? sound_error::FileFormat : sound_error::Driver);
    }
    // A moment of silence before the clip and after it: a sound server may drop the first
    // milliseconds of a new stream (Wine's driver on PulseAudio loses about 5 ms), and a
    // buffer is done when the driver has taken it, before the last of it is heard, so
    // closing at once would cut the end. What is lost is silence, not the clip.
    const WAVEFORMATEX& format = clip.waveFormat();
    const std::size_t silentFrames = format.nSamplesPerSec * kSilenceMilliseconds / 1000;
    silence_.assign(silentFrames * format.nBlockAlign, format.wBitsPerSample == 8 ? 0x80 : 0);
    for (WAVEHDR* header : {&before_, &after_}) {
        *header = WAVEHDR{};
        header->lpData = reinterpret_cast<LPSTR>(silence_.data());
        header->dwBufferLength = static_cast<DWORD>(silence_.size());
    }
    header_ = WAVEHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(clip.samples.data()));
    header_.dwBufferLength = static_cast<DWORD>(clip.samples.size());
    for (WAVEHDR* header : {&before_, &header_, &after_}) {
        if (::waveOutPrepareHeader(output_, header, sizeof *header) != MMSYSERR_NOERROR ||
            ::waveOutWrite(output_, header, sizeof *header) != MMSYSERR_NOERROR) {
            closeOutput();
            return record(sound_error::Unknown);
        }
    }
    sounding_ = handle;
    return record(sound_error::Ok);
}

void CALLBACK Win32SoundLibrary::outputCallback(HWAVEOUT /*output*/, UINT message,
                                                DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    // On the driver's thread, where only a few functions may be called: PostMessage is one.
    if (message == WOM_DONE) {
        const auto* playback = reinterpret_cast<const Playback*>(instance);
        ::PostMessageW(playback->window, playback->message, static_cast<WPARAM>(playback->number),
                       0);
    }
}

void Win32SoundLibrary::clipEnded(std::uint64_t number) {
    // The end of a clip stopped or replaced since is not this one's; the output closes once
    // the silence after the clip is done.
    if (playback_ && playback_->number == number && (after_.dwFlags & WHDR_DONE) != 0) {
        closeOutput();
    }
}

void Win32SoundLibrary::closeOutput() {
    if (output_ != nullptr) {
        ::waveOutReset(output_);
        for (WAVEHDR* header : {&before_, &header_, &after_}) {
            if ((header->dwFlags & WHDR_PREPARED) != 0) {
                ::waveOutUnprepareHeader(output_, header, sizeof *header);
            }
        }
        ::waveOutClose(output_);
        output_ = nullptr;
    }
    // After the close: the callback reads it until then.
    playback_.reset();
    before_ = WAVEHDR{};
    header_ = WAVEHDR{};
    after_ = WAVEHDR{};
    sounding_ = 0;
}

std::int32_t Win32SoundLibrary::BASS_StreamFree(std::uint32_t handle) {
    const auto stream = streams_.find(handle);
    if (stream == streams_.end()) {
        return record(sound_error::Handle);
    }
    if (sounding_ == handle) {
        closeOutput();
    }
    streams_.erase(stream);
    return record(sound_error::Ok);
}

std::int32_t Win32SoundLibrary::BASS_Free() {
    if (!initialised_) {
        return record(sound_error::NotInitialised);
    }
    closeOutput();
    streams_.clear();
    initialised_ = false;
    return record(sound_error::Ok);
}

std::int32_t Win32SoundLibrary::BASS_ErrorGetCode() {
    return lastError_;
}

} // namespace ticker
