#pragma once

#include <optional>
#include <string>

namespace ticker::test {

/// A piece of a test that runs in a process of its own so that the test can kill it
/// midway: it runs until it is killed, and calls `childTaskStarted` once it is under way.
using ChildTask = void (*)(const std::string& argument);

/// Names `task` for `ChildProcess`. Called while the test executable starts (in the
/// initialiser of a constant at namespace scope), so that the executable started again as a
/// child finds it too. Returns true.
bool registerChildTask(const std::string& name, ChildTask task);

/// In a child: tells the test that the task is under way.
void childTaskStarted();

/// The tests' start-up: when this executable was started as a child (Windows), runs the
/// task the command line names and gives the exit code for a task that ended; nothing
/// otherwise.
std::optional<int> runChildTaskIfAsked(int argc, char** argv);

#ifdef _WIN32
/// `argument` quoted for a Windows command line, as the C runtime splits one.
std::string quotedArgument(const std::string& argument);
#endif

/// The registered task `name`, run with `argument` in a process of its own: on POSIX a
/// fork of this one, on Windows this test executable started again in a child mode. A
/// child still running when the object goes is killed.
class ChildProcess {
  public:
    ChildProcess(const std::string& name, const std::string& argument);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits until the task said it is under way; false when the child ended first or did
    /// not say so within ten seconds.
    bool waitUntilStarted();
    /// Kills the child at once, wherever it is (SIGKILL, TerminateProcess), and waits for
    /// its end.
    void kill();

  private:
    bool running_ = false;
#ifdef _WIN32
    void* process_ = nullptr;
    void* startedPipe_ = nullptr;
#else
    int pid_ = -1;
    int startedPipe_ = -1;
#endif
};

} // namespace ticker::test
