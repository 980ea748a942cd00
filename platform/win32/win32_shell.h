#pragma once

#include "platform/shell.h"

#include <string>

namespace ticker {

/// Opens addresses with the shell's "open" verb (ShellExecuteW), the user's choice of
/// browser, without waiting for the program it starts; its outcome is not reported.
class Win32Shell : public Shell {
  public:
    void open(const std::string& target) override;

    /// `target` as the shell is handed it. A web address goes escaped, by the rule both
    /// platforms share (`escapedWebAddress`, platform/web_address.h): no quotation mark, space or
    /// control character in it ends or splits the argument the browser is started with, and
    /// no `^` or `|` reaches a command interpreter. Any other
    /// target (a document) is taken as UTF-8 where it is, with every control character and
    /// every other byte of 128 and more written as %XX, so nothing is lost or replaced.
    static std::wstring shellTarget(const std::string& target);
};

} // namespace ticker
