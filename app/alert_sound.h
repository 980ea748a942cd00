#pragma once

#include <cstdint>

namespace ticker {

/// The alert's copy in the program folder, while the ticker runs with the alert on.
inline constexpr const char* kAlertFileName = "breakingnewssfx.wav";

class AppServices;
class MessageBox;
class SoundLibrary;
class WindowBase;

/// The breaking-news alert: the program's own "BREAKINGNEWS" sound resource,
/// written out to the alert file and played through the sound library.
class AlertSound {
  public:
    AlertSound(SoundLibrary& sound, AppServices& app, MessageBox& messages)
        : sound_(sound), app_(app), messages_(messages) {}

    /// Opens the sound system for `bar`; a failure is reported and the program goes on.
    void openSoundSystem(WindowBase& bar);
    /// Writes the alert file and opens it as the alert stream, releasing the stream
    /// it replaces. A failure is reported in front of `caller`; the stream is 0 then.
    void PrepareAlertSound(WindowBase& caller);
    /// Plays the alert from its start; nothing happens without a stream.
    void PlayAlertSound();
    /// Releases every stream and the output.
    void closeSoundSystem();

    std::uint32_t AlertStream() const { return AlertStream_; }

  private:
    SoundLibrary& sound_;
    AppServices& app_;
    MessageBox& messages_;
    std::uint32_t AlertStream_ = 0;
};

} // namespace ticker
