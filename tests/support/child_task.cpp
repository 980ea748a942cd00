/*
 * Runs a registered test task in a process of its own, which the test can kill midway and which
 * reports that it is under way by sending one byte down a pipe. Tasks live in a name-keyed map
 * that `registerChildTask` fills at start-up. On POSIX the constructor forks, and the child runs
 * the task at once, writing its byte to the pipe end held in `startedSignal`. On Windows the
 * constructor starts this executable again with the child option. There `runChildTaskIfAsked` runs
 * the task, and the byte travels through the child's standard output. `waitUntilStarted` takes
 * that byte, and `kill`, which the destructor also calls, ends the child once and waits for it.
 */
#include "tests/support/child_task.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ticker::test {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kChildOption = "--ticker-child=";
constexpr auto kStartTimeout = 10s;
#ifdef _WIN32
constexpr int kStartAttempts = 3;
#endif

// A function-local static is built on first use, so registrations from constants at namespace
// scope in other files find the map ready, whatever order those files initialise in.
std::map<std::string, ChildTask>& tasks() {
    static std::map<std::string, ChildTask> registered;
    return registered;
}

// Returns a copy of the function pointer; an unknown name throws before any pipe or process
// exists.
ChildTask findTask(const std::string& name) {
    const auto task = tasks().find(name);
    if (task == tasks().end()) {
        throw std::invalid_argument("no child task is named " + name);
    }
    return task->second;
}

#ifndef _WIN32
/// In a forked child: where `childTaskStarted` writes.
int startedSignal = -1;
#endif

} // namespace

#ifdef _WIN32
std::string quotedArgument(const std::string& argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are escaped, and so is the quote.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}
#endif

// Registering a name again replaces the earlier task.
bool registerChildTask(const std::string& name, ChildTask task) {
    tasks()[name] = task;
    return true;
}

#ifdef _WIN32

void childTaskStarted() {
    const char byte = 1;
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &byte, 1, &written, nullptr);
}

std::optional<int> runChildTaskIfAsked(int argc, char** argv) {
    // Only a run with exactly the program, the child option with a name, and one argument is a
    // child; anything else is a normal test run.
    if (argc != 3 || std::string_view(argv[1]).substr(0, kChildOption.size()) != kChildOption) {
        return std::nullopt;
    }
    const std::string name(std::string_view(argv[1]).substr(kChildOption.size()));
    // Checked here so that an unknown name gives exit code 2 and a message instead of an
    // exception.
    if (tasks().count(name) == 0) {
        std::fprintf(stderr, "no child task is named %s\n", name.c_str());
        return 2;
    }
    findTask(name)(argv[2]);
    return 0;
}

ChildProcess::ChildProcess(const std::string& name, const std::string& argument) {
    findTask(name);
    // The write end is inheritable so the child can get it as its standard output; the read end is
    // then made non-inheritable.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        throw std::runtime_error("cannot make a pipe");
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = quotedArgument(std::string(self, length)) + " " +
                              std::string(kChildOption) + name + " " + quotedArgument(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // Wine now and then refuses a start with an internal error (ERROR_INTERNAL_ERROR, about
    // once in a few thousand starts here); the next start goes through.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
        // Handle inheritance must be TRUE, or the pipe's write end never reaches the child.
        started = ::CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &child);
    }
    ::CloseHandle(writeEnd);
    if (!started) {
        // Read before `CloseHandle`, which could change the last error.
        const DWORD error = ::GetLastError();
        ::CloseHandle(readEnd);
        throw std::runtime_error("cannot start the test executable as a child: error " +
                                 std::to_string(error));
    }
    ::CloseHandle(child.hThread);
    process_ = child.hProcess;
    startedPipe_ = readEnd;
    running_ = true;
}

ChildProcess::~ChildProcess() {
    kill();
    ::CloseHandle(static_cast<HANDLE>(process_));
    ::CloseHandle(static_cast<HANDLE>(startedPipe_));
}

bool ChildProcess::waitUntilStarted() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        DWORD available = 0;
        // Peeking first, then sleeping 1 ms, keeps a blocking read from running past the deadline.
        if (!::PeekNamedPipe(static_cast<HANDLE>(startedPipe_), nullptr, 0, nullptr, &available,
                             nullptr)) {
            return false; // the child ended and closed its end
        }
        if (available > 0) {
            char byte = 0;
            DWORD read = 0;
            return ::ReadFile(static_cast<HANDLE>(startedPipe_), &byte, 1, &read, nullptr) &&
                   read == 1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

void ChildProcess::kill() {
    if (!running_) {
        return;
    }
    // Cleared first, so a second `kill` or the destructor does nothing.
    running_ = false;
    ::TerminateProcess(static_cast<HANDLE>(process_), 1);
    ::WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
}

#else

void childTaskStarted() {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(startedSignal, &byte, 1);
}

std::optional<int> runChildTaskIfAsked(int /*argc*/, char** /*argv*/) {
    return std::nullopt; // a child is a fork of the test, already in its task
}

ChildProcess::ChildProcess(const std::string& name, const std::string& argument) {
    const ChildTask task = findTask(name);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::runtime_error("cannot fork");
    }
    // This branch is the forked child.
    if (pid_ == 0) {
        ::close(ends[0]);
        startedSignal = ends[1];
        task(argument);
        ::_exit(0);
    }
    ::close(ends[1]);
    startedPipe_ = ends[0];
    running_ = true;
}

ChildProcess::~ChildProcess() {
    kill();
    ::close(startedPipe_);
}

bool ChildProcess::waitUntilStarted() {
    pollfd ready{startedPipe_, POLLIN, 0};
    int n = 0;
    do {
        // The timeout is 10000 ms, and a retry after EINTR starts it over.
        n = ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kStartTimeout).count()));
    } while (n < 0 && errno == EINTR);
    char byte = 0;
    // `poll` also returns 1 on hang-up; `read` then gives 0, so the result is false.
    return n > 0 && ::read(startedPipe_, &byte, 1) == 1;
}

void ChildProcess::kill() {
    if (!running_) {
        return;
    }
    running_ = false;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

#endif

} // namespace ticker::test
