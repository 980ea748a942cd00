#include "platform/win32/win32_sound_library.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_message_window.h"

#include <mmsystem.h>

#include <cstring>
#include <vector>

namespace ticker {

namespace {

/// Silence played before a clip, on the freshly opened output, and after it.
constexpr std::uint32_t kSilenceMilliseconds = 250;
constexpr WORD kExtensible = 0xFFFE;
/// The extensible format's extension: valid bits, channel mask and sub-format.
constexpr WORD kExtensionBytes = 22;
/// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71, as its bytes lie.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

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

/// A stream's PCM samples and the format they are in, as waveOut plays them.
struct WaveOutClip : SoundOutput::Clip {
    /// WAVEFORMATEX, followed by its extension in the extensible format.
    std::vector<std::uint8_t> format;
    std::vector<std::uint8_t> samples;
    const WAVEFORMATEX& waveFormat() const {
        return *reinterpret_cast<const WAVEFORMATEX*>(format.data());
    }
};

/// The format of a WAVE file's PCM as waveOut takes it: extensible if the file's is.
std::vector<std::uint8_t> waveOutFormat(const WaveFormat& pcm) {
    WAVEFORMATEX format{};
    format.wFormatTag = pcm.extensible ? kExtensible : WAVE_FORMAT_PCM;
    format.nChannels = pcm.channels;
    format.nSamplesPerSec = pcm.rate;
    format.nAvgBytesPerSec = pcm.rate * pcm.blockAlign;
    format.nBlockAlign = pcm.blockAlign;
    format.wBitsPerSample = pcm.bits;
    format.cbSize = pcm.extensible ? kExtensionBytes : 0;
    std::vector<std::uint8_t> bytes(sizeof format + format.cbSize);
    std::memcpy(bytes.data(), &format, sizeof format);
    if (pcm.extensible) {
        std::uint8_t* extension = bytes.data() + sizeof format;
        std::memcpy(extension, &pcm.validBits, 2);
        std::memcpy(extension + 2, &pcm.channelMask, 4);
        std::memcpy(extension + 6, kPcmSubFormat, sizeof kPcmSubFormat);
    }
    return bytes;
}

/// The system's default output through waveOut.
class WaveOutOutput final : public SoundOutput {
  public:
    WaveOutOutput();
    ~WaveOutOutput() override;

    std::int32_t open(std::uint32_t rate) override;
    std::int32_t prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) override;
    bool sounding(const Clip& clip) override;
    std::int32_t play(const Clip& clip) override;
    void stop(const Clip& clip) override;
    void close() override;

    bool isOpen() const { return output_ != nullptr; }

  private:
    /// What the driver's callback needs of an opened output: where to say that it is done.
    struct Playback {
        HWND window = nullptr;
        UINT message = 0;
        std::uint64_t number = 0;
    };
    static void CALLBACK outputCallback(HWAVEOUT output, UINT message, DWORD_PTR instance,
                                        DWORD_PTR, DWORD_PTR);

    /// Stops the clip sounding, if any, and closes the output.
    void closeOutput();
    /// The clip of playback `number` has ended.
    void clipEnded(std::uint64_t number);

    Win32MessageWindow& window_;
    UINT doneMessage_ = 0;
    HWAVEOUT output_ = nullptr;
    /// The moments of silence before and after the clip, and the clip.
    std::vector<std::uint8_t> silence_;
    WAVEHDR before_{};
    WAVEHDR header_{};
    WAVEHDR after_{};
    std::unique_ptr<Playback> playback_;
    std::uint64_t playbacks_ = 0;
    /// The clip the output plays; null for none.
    const Clip* sounding_ = nullptr;
};

WaveOutOutput::WaveOutOutput() : window_(Win32MessageWindow::instance()) {
    doneMessage_ = window_.addHandler(
        [this](WPARAM number, LPARAM) { clipEnded(static_cast<std::uint64_t>(number)); });
}

WaveOutOutput::~WaveOutOutput() {
    closeOutput();
    window_.removeHandler(doneMessage_);
}

std::int32_t WaveOutOutput::open(std::uint32_t rate) {
    if (::waveOutGetNumDevs() == 0) {
        return sound_error::Driver;
    }
    // Opened once to know that there is an output, then let go until a clip plays.
    const WAVEFORMATEX format = outputFormat(rate);
    HWAVEOUT output = nullptr;
    if (::waveOutOpen(&output, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return sound_error::Driver;
    }
    ::waveOutClose(output);
    return sound_error::Ok;
}

std::int32_t WaveOutOutput::prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) {
    if (!sound.format.pcm()) {
        return sound_error::FileFormat;
    }
    auto made = std::make_unique<WaveOutClip>();
    made->format = waveOutFormat(sound.format);
    // A format the output cannot take at all is known now rather than at the first play.
    if (::waveOutOpen(nullptr, WAVE_MAPPER, &made->waveFormat(), 0, 0, WAVE_FORMAT_QUERY) ==
        WAVERR_BADFORMAT) {
        return sound_error::FileFormat;
    }
    made->samples.assign(sound.samples.begin(), sound.samples.end());
    clip = std::move(made);
    return sound_error::Ok;
}

bool WaveOutOutput::sounding(const Clip& clip) {
    // The output holds the rest of this clip.
    return sounding_ == &clip && output_ != nullptr && (header_.dwFlags & WHDR_DONE) == 0;
}

std::int32_t WaveOutOutput::play(const Clip& played) {
    closeOutput();
    const auto& clip = static_cast<const WaveOutClip&>(played);
    if (clip.samples.empty()) {
        return sound_error::Ok;
    }
    playback_ = std::make_unique<Playback>(Playback{window_.hwnd(), doneMessage_, ++playbacks_});
    const MMRESULT opened =
        ::waveOutOpen(&output_, WAVE_MAPPER, &clip.waveFormat(),
                      reinterpret_cast<DWORD_PTR>(&WaveOutOutput::outputCallback),
                      reinterpret_cast<DWORD_PTR>(playback_.get()), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        output_ = nullptr;
        playback_.reset();
        return opened == WAVERR_BADFORMAT ? sound_error::FileFormat : sound_error::Driver;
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
            return sound_error::Unknown;
        }
    }
    sounding_ = &played;
    return sound_error::Ok;
}

void CALLBACK WaveOutOutput::outputCallback(HWAVEOUT /*output*/, UINT message, DWORD_PTR instance,
                                            DWORD_PTR, DWORD_PTR) {
    // On the driver's thread, where only a few functions may be called: PostMessage is one.
    if (message == WOM_DONE) {
        const auto* playback = reinterpret_cast<const Playback*>(instance);
        ::PostMessageW(playback->window, playback->message, static_cast<WPARAM>(playback->number),
                       0);
    }
}

void WaveOutOutput::clipEnded(std::uint64_t number) {
    // The end of a clip stopped or replaced since is not this one's; the output closes once
    // the silence after the clip is done.
    if (playback_ && playback_->number == number && (after_.dwFlags & WHDR_DONE) != 0) {
        closeOutput();
    }
}

void WaveOutOutput::stop(const Clip& clip) {
    if (sounding_ == &clip) {
        closeOutput();
    }
}

void WaveOutOutput::close() {
    closeOutput();
}

void WaveOutOutput::closeOutput() {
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
    sounding_ = nullptr;
}

} // namespace

Win32SoundLibrary::Win32SoundLibrary() : SoundStreams(std::make_unique<WaveOutOutput>()) {}

bool Win32SoundLibrary::outputOpen() const {
    return static_cast<const WaveOutOutput&>(output()).isOpen();
}

} // namespace ticker
