#pragma once

#include <string>

namespace ticker {

class MessageBox;
class SoundLibrary;
class WindowBase;

inline constexpr const char* kMsgSoundInitFailed = "Could not initialize digital sound system";
inline constexpr const char* kMsgStreamFailed = "Can't open stream";

/// Reports a failure of the sound library: `step` names the failed step, the second
/// line gives the library's last error code. Shows a modal "Error" box in front of
/// `parent` and returns when the user has closed it.
void Error_(SoundLibrary& sound, MessageBox& messages, WindowBase* parent, const std::string& step);

} // namespace ticker
