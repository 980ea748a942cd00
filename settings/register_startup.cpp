/*
 * Opens the log-on registry key, then either sets or deletes the executable's entry, and closes
 * the key. A failure to open or to set is shown through report and ends the call.
 */
#include "settings/register_startup.h"

#include "platform/logon_registry.h"
#include "platform/message_box.h"
#include "platform/product.h"

namespace ticker {

namespace {
void report(MessageBox& messages, std::int32_t code, const char* what) {
    // The message reads, for example, "Error 5 opening key", with the code in decimal.
    messages.show("Error " + std::to_string(code) + " " + what + "\r\n", kAppTitle,
                  mb_style::OkOnly, nullptr);
}
} // namespace

void RegisterStartup(LogonRegistry& registry, MessageBox& messages, const std::string& exeName,
                     const std::string& exePath, bool enable) {
    if (const std::int32_t code = registry.createKey(); code != 0) {
        report(messages, code, "opening key");
        return;
    }
    if (enable) {
        if (const std::int32_t code = registry.setValue(exeName, exePath); code != 0) {
            report(messages, code, "setting key");
            // The key was opened, so it is closed before returning on this failure too.
            registry.closeKey();
            return;
        }
    } else {
        registry.deleteValue(exeName);
    }
    registry.closeKey();
}

} // namespace ticker
