#pragma once

#include <string>

namespace ticker {

/// Hands documents and web addresses to the desktop.
class Shell {
  public:
    virtual ~Shell() = default;
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    /// Opens `target` with the desktop's "open" action (a web address in the user's
    /// browser). Returns at once, without waiting for the program it starts; the
    /// outcome is not reported.
    virtual void open(const std::string& target) = 0;
};

} // namespace ticker
