#include "app/error_report.h"

#include "platform/message_box.h"
#include "platform/sound_library.h"

namespace ticker {

void Error_(SoundLibrary& sound, MessageBox& messages, WindowBase* parent,
            const std::string& step) {
    // The code must be asked for first, while it still belongs to the failed call.
    const std::int32_t code = sound.BASS_ErrorGetCode();
    const std::string text = step + "\r\n(error code: " + std::to_string(code) + ")";
    messages.show(text, "Error", mb_style::Exclamation, parent);
}

} // namespace ticker
