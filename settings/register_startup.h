#pragma once

#include <string>

namespace ticker {

class LogonRegistry;
class MessageBox;

/// Makes the program start at log-on (`enable`) or stops it from doing so: the
/// entry named `exeName` holds `exePath`, the full path of the running executable.
/// Failures are shown in a message box naming the platform's error code; the
/// caller goes on after it.
void RegisterStartup(LogonRegistry& registry, MessageBox& messages, const std::string& exeName,
                     const std::string& exePath, bool enable);

} // namespace ticker
