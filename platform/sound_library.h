#pragma once

#include <cstdint>
#include <string>

namespace ticker {

class WindowBase;

/// Error codes of the sound library, as `BASS_ErrorGetCode` returns them.
namespace sound_error {
inline constexpr std::int32_t Ok = 0;
inline constexpr std::int32_t Memory = 1;              ///< out of memory
inline constexpr std::int32_t FileOpen = 2;            ///< the file cannot be opened or read
inline constexpr std::int32_t Driver = 3;              ///< no usable output device or sound server
inline constexpr std::int32_t Handle = 5;              ///< not a stream of this library
inline constexpr std::int32_t NotInitialised = 8;      ///< the library is not open
inline constexpr std::int32_t AlreadyInitialised = 14; ///< the library is open already
inline constexpr std::int32_t Device = 23;             ///< no such output device
inline constexpr std::int32_t FileFormat = 41;         ///< not a sound file the library plays
inline constexpr std::int32_t Unknown = -1;            ///< anything else
} // namespace sound_error

/// The sound library the alert plays through. Every function records the error
/// code of its outcome (`sound_error::Ok` on success), which `BASS_ErrorGetCode`
/// returns until the next call.
class SoundLibrary {
  public:
    virtual ~SoundLibrary() = default;
    SoundLibrary() = default;
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    /// Opens output device `device` (1 is the first real device) at `freq` samples
    /// per second. Non-zero on success, zero on failure.
    virtual std::int32_t BASS_Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                                   WindowBase* window, const void* clsid) = 0;
    /// Opens a sound file as a stream. Returns a non-zero handle, or zero on failure.
    /// `fromMemory` must be false; `offset` and `length` 0 take the whole file.
    virtual std::uint32_t BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                                std::uint64_t offset, std::uint64_t length,
                                                std::uint32_t flags) = 0;
    /// Starts the stream and returns at once; it plays on by itself. A stream that
    /// has played to its end starts again from its beginning; with `restart` false
    /// a stream that is still sounding goes on. Non-zero on success.
    virtual std::int32_t BASS_ChannelPlay(std::uint32_t handle, bool restart) = 0;
    /// Releases one stream; a stream still sounding stops. Non-zero on success.
    virtual std::int32_t BASS_StreamFree(std::uint32_t handle) = 0;
    /// Releases every stream and the output. Non-zero on success.
    virtual std::int32_t BASS_Free() = 0;
    /// The error code of the most recent call.
    virtual std::int32_t BASS_ErrorGetCode() = 0;
};

} // namespace ticker
