/*
 * Runs one of the scripts folder's helpers as a child process and holds it until the object goes.
 * The constructor wires two pipes: the read end of the lifeline becomes the helper's standard
 * input, and the write end of the output pipe becomes its standard output. The constructor then
 * reads the helper's first line into `line_`. `stop`, used by the destructor and on every failed
 * start, ends the child with SIGTERM, waits for it, and closes the lifeline; it resets each field,
 * so a second call does nothing.
 */
#include "tests/support/private_server.h"

#ifndef _WIN32

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the helper inherits this process's environment.
extern char** environ;

namespace ticker::test {

std::string scriptPath(const std::string& name) {
    return std::string(TICKER_SCRIPTS_FOLDER) + "/" + name;
}

PrivateServer::PrivateServer(const std::string& name, const std::vector<std::string>& arguments) {
    int lifeline[2];
    int output[2];
    // Close-on-exec keeps these ends out of the helper; the copies made by dup2 onto its standard
    // input and output do not carry the flag.
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(lifeline[0]);
        ::close(lifeline[1]);
        throw std::runtime_error("cannot make a pipe");
    }
    std::vector<std::string> args = {scriptPath(name)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lifeline[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(lifeline[0]);
    ::close(output[1]);
    // The only write end left is this one, so the helper's standard input reaches end of file when
    // it is closed here or when this process dies.
    lifeline_ = lifeline[1];
    if (spawned != 0) {
        // Marks that there is no child, so `stop` only closes the lifeline.
        pid_ = -1;
        ::close(output[0]);
        stop();
        throw std::runtime_error("cannot run " + args[0]);
    }
    pollfd wait{output[0], POLLIN, 0};
    char c = 0;
    bool ended = false;
    // The 60-second limit applies to each byte, not to the whole line. The loop also ends on a
    // poll error or on end of file, and those leave `ended` false.
    while (::poll(&wait, 1, 60000) > 0 && ::read(output[0], &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line_ += c;
    }
    ::close(output[0]);
    if (!ended) {
        stop();
        throw std::runtime_error(args[0] + " did not start its server");
    }
}

PrivateServer::~PrivateServer() {
    stop();
}

void PrivateServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (lifeline_ >= 0) {
        ::close(lifeline_);
        lifeline_ = -1;
    }
}

} // namespace ticker::test

#endif
