#pragma once

#include "platform/handler_gate.h"
#include "platform/win32/win32_api.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace ticker {

/// The user-interface thread's message-only window (a child of HWND_MESSAGE: never shown,
/// never enumerated). The Win32 services receive through it, on that thread: their timers
/// (WM_TIMER), the socket's events (WSAAsyncSelect), the end of a sound (MM_WOM_DONE) and the
/// tasks run soon, also those posted by worker threads. Its messages are handled by whichever
/// message loop runs on the thread: the program's, a message box's or a download's.
class Win32MessageWindow {
  public:
    /// The window, made by the first call, on the calling thread, which must be the
    /// user-interface thread; it lives until the process ends.
    static Win32MessageWindow& instance();

    Win32MessageWindow(const Win32MessageWindow&) = delete;
    Win32MessageWindow& operator=(const Win32MessageWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    /// True on the thread the window belongs to.
    bool onOwnThread() const { return ::GetCurrentThreadId() == threadId_; }

    /// Runs `task` on the window's thread from its message loop, after the message handled
    /// now; never inside this call. Any thread may call it. Tasks run in the order posted.
    void post(std::function<void()> task);

    /// A message number of its own for `handler`, which runs with the message's parameters
    /// until `removeHandler`. A message of a number that was removed is dropped: numbers are
    /// not given out again until thousands of others have been. For messages that the system
    /// sends on another's behalf (a socket's events, a sound's end). User-interface thread.
    UINT addHandler(std::function<void(WPARAM, LPARAM)> handler);
    void removeHandler(UINT message);

    /// A timer id of its own for SetTimer and KillTimer on `hwnd()`, whose WM_TIMER runs
    /// `handler`; `removeTimer` kills the timer and drops a WM_TIMER of it still queued.
    /// User-interface thread.
    UINT_PTR addTimer(std::function<void()> handler);
    void removeTimer(UINT_PTR id);

  private:
    Win32MessageWindow();
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void runPostedTasks();

    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    std::map<UINT, std::function<void(WPARAM, LPARAM)>> handlers_;
    UINT nextMessage_;
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR nextTimer_ = 1;
};

/// The handler gate's "run this soon" on the user-interface thread's message window.
RunSoon win32RunSoon();

} // namespace ticker
