#pragma once

// POSIX only: the project's helpers that start a private server run on the build machine.
#ifndef _WIN32

#include <string>
#include <sys/types.h>
#include <vector>

namespace ticker::test {

/// One of the project's private-server helpers (scripts/private-x-server,
/// scripts/private-sound-server), run as the scripts and the demo run it: it prints one line
/// once its server takes connections and stays in the foreground until it is ended. The
/// object ends it (SIGTERM) when it goes; the pipe on the helper's standard input closes with
/// this process too, so a test killed on its time-out leaves no server behind.
class PrivateServer {
  public:
    /// Starts the helper `name` of the scripts folder with `arguments` and waits up to a
    /// minute for its first line. Throws std::runtime_error when it cannot be run or prints
    /// no line (its reason is on the standard error it shares with this process).
    PrivateServer(const std::string& name, const std::vector<std::string>& arguments);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    /// The helper's first line, without its line feed.
    const std::string& line() const { return line_; }
    /// The helper's own process.
    pid_t pid() const { return pid_; }

  private:
    void stop();

    pid_t pid_ = -1;
    int lifeline_ = -1;
    std::string line_;
};

/// The path of the helper `name` in the scripts folder.
std::string scriptPath(const std::string& name);

} // namespace ticker::test

#endif
