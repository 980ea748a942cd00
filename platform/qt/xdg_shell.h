#pragma once

#include "platform/shell.h"

namespace ticker {

/// Opens addresses with `xdg-open`, the desktop's own choice of browser. The program is
/// started detached with the address as its one argument (no shell reads it), a web address
/// escaped as both platforms escape it (`escapedWebAddress`, platform/web_address.h), and
/// nothing waits for it or looks at how it ends.
class XdgShell : public Shell {
  public:
    void open(const std::string& target) override;
};

} // namespace ticker
