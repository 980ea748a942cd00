/*
 * Test helpers for this thread's Windows message loop. pumpMessages is the single turn that
 * pumpUntil repeats. Yardstick counts the ticks of a plain system timer, which its callback finds
 * by id through a shared map, so a test can wait a measured number of intervals. runThisExecutable
 * starts the test binary again with its standard output on a pipe and returns what it wrote and
 * its exit code.
 */
#include "tests/win32/win32_test_support.h"

#include "tests/support/child_task.h"

#include <map>
#include <stdexcept>
#include <thread>

namespace ticker::test {

namespace {

// Maps each live timer id to its Yardstick, because the timer callback receives only the id.
std::map<UINT_PTR, Yardstick*>& yardsticks() {
    static std::map<UINT_PTR, Yardstick*> running;
    return running;
}

} // namespace

void pumpMessages() {
    MSG message;
    bool any = false;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Waiting only when nothing was dispatched keeps pumpUntil from spinning the processor, while
    // it still returns within about 5 ms.
    if (!any) {
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

Yardstick::Yardstick(UINT intervalMs) {
    id_ = ::SetTimer(nullptr, 0, intervalMs, &Yardstick::tick);
    yardsticks()[id_] = this;
}

Yardstick::~Yardstick() {
    ::KillTimer(nullptr, id_);
    // With the id erased, a timer message already queued finds no entry in tick and is ignored.
    yardsticks().erase(id_);
}

void CALLBACK Yardstick::tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = yardsticks().find(id);
    if (it != yardsticks().end()) {
        ++it->second->ticks;
    }
}

bool Yardstick::waitTicks(int n, std::chrono::milliseconds timeout) {
    // The target is relative: with 3 ticks counted, waitTicks(8) returns once ticks reaches 11.
    const int target = ticks + n;
    return pumpUntil([&] { return ticks >= target; }, timeout);
}

ChildRun runThisExecutable(const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        throw std::runtime_error("cannot make a pipe");
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = quotedArgument(std::string(self, length));
    for (const std::string& argument : arguments) {
        commandLine += " " + quotedArgument(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // Wine now and then refuses a start with an internal error; the next start goes through.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = ::CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &child);
    }
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        throw std::runtime_error("cannot start the test executable again");
    }
    ::CloseHandle(child.hThread);
    ChildRun run;
    char piece[4096];
    DWORD read = 0;
    // The parent's write end is already closed, so ReadFile stops once the child's end closes. The
    // output is read to the end before waiting, so a child that fills the pipe is not left
    // blocked.
    while (::ReadFile(readEnd, piece, sizeof piece, &read, nullptr) && read > 0) {
        run.output.append(piece, read);
    }
    ::CloseHandle(readEnd);
    // A child still running 30 s after its output ended is killed, and the run is reported as an
    // error.
    if (::WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(child.hProcess, 1);
        ::WaitForSingleObject(child.hProcess, INFINITE);
        ::CloseHandle(child.hProcess);
        throw std::runtime_error("the copy of the test executable did not end");
    }
    ::GetExitCodeProcess(child.hProcess, &run.exitCode);
    ::CloseHandle(child.hProcess);
    return run;
}

} // namespace ticker::test
