#pragma once

#include "platform/shell.h"

#include <string>

namespace ticker {

/// Opens addresses with the shell's "open" verb (ShellExecuteW), the user's choice of
/// browser, without waiting for the program it starts; its outcome is not reported.
class Win32Shell : public Shell {
  public:
    void open(const std::string& target) override;

    /// `target` as the shell is handed it. The program's links are bytes as the feed gave
    /// them: valid UTF-8 is taken as such (a browser reads an address with non-ASCII
    /// characters); any other byte of 128 and more, and every control character, is
    /// written as %XX, as a browser would send it, so nothing is lost or replaced.
    static std::wstring shellTarget(const std::string& target);
};

} // namespace ticker
