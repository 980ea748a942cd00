/*
 * Routes the messages of one hidden message-only window to callbacks that the Win32 services
 * register. Three kinds reach `windowProc`. The task message drains the queue that `post` fills
 * from any thread under `tasksMutex_`. WM_TIMER is looked up by its id in `timers_`. Messages in
 * the handler range are looked up in `handlers_`. Those two maps are touched only on the window's
 * own thread, so they have no lock. The object's address is kept in the window's user data, and
 * `windowProc` reads it back for every message.
 */
#include "platform/win32/win32_message_window.h"

#include <stdexcept>
#include <utility>

namespace ticker {

namespace {

constexpr const wchar_t* kClassName = L"VornicTickerServices";
/// The message that runs the posted tasks.
constexpr UINT kRunTasks = WM_APP;
/// The numbers given to handlers, WM_APP + 1 up to the end of the application's range.
constexpr UINT kFirstHandlerMessage = WM_APP + 1;
// 0xBFFF is the last number of the WM_APP range, so handler numbers never reach the
// registered-message range above it.
constexpr UINT kLastHandlerMessage = 0xBFFF;

} // namespace

Win32MessageWindow& Win32MessageWindow::instance() {
    // Never destroyed: worker threads may still post to it while the process ends.
    static Win32MessageWindow* window = new Win32MessageWindow();
    return *window;
}

Win32MessageWindow::Win32MessageWindow()
    : threadId_(::GetCurrentThreadId()), nextMessage_(kFirstHandlerMessage) {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32MessageWindow::windowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kClassName;
    // A class that is already registered in the process counts as success, not as a failure.
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("the services' message window class cannot be registered");
    }
    hwnd_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                              nullptr);
    if (hwnd_ == nullptr) {
        throw std::runtime_error("the services' message window cannot be made");
    }
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Win32MessageWindow::post(std::function<void()> task) {
    {
        const std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    // One message per task; should one be lost (a full queue), the next runs it too.
    ::PostMessageW(hwnd_, kRunTasks, 0, 0);
}

void Win32MessageWindow::runPostedTasks() {
    std::deque<std::function<void()>> ready;
    {
        const std::lock_guard lock(tasksMutex_);
        // Swapping under the lock and running the tasks outside it lets a task, or another thread,
        // post meanwhile without deadlock; those tasks land in the fresh `tasks_`.
        ready.swap(tasks_);
    }
    // Tasks these post wait for their own message.
    for (std::function<void()>& task : ready) {
        task();
    }
}

UINT Win32MessageWindow::addHandler(std::function<void(WPARAM, LPARAM)> handler) {
    for (;;) {
        const UINT message = nextMessage_;
        // Numbers rise and wrap from 0xBFFF back to WM_APP + 1, and the loop skips any number
        // still held by a handler.
        nextMessage_ = message == kLastHandlerMessage ? kFirstHandlerMessage : message + 1;
        if (handlers_.find(message) == handlers_.end()) {
            handlers_.emplace(message, std::move(handler));
            return message;
        }
    }
}

void Win32MessageWindow::removeHandler(UINT message) {
    handlers_.erase(message);
}

UINT_PTR Win32MessageWindow::addTimer(std::function<void()> handler) {
    // Ids start at 1 and only rise; the caller passes the id to SetTimer on `hwnd()`.
    const UINT_PTR id = nextTimer_++;
    timers_.emplace(id, std::move(handler));
    return id;
}

void Win32MessageWindow::removeTimer(UINT_PTR id) {
    ::KillTimer(hwnd_, id);
    timers_.erase(id);
}

LRESULT CALLBACK Win32MessageWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    auto* self = reinterpret_cast<Win32MessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == kRunTasks) {
        self->runPostedTasks();
        return 0;
    }
    if (message == WM_TIMER) {
        const auto timer = self->timers_.find(static_cast<UINT_PTR>(wParam));
        if (timer != self->timers_.end()) {
            // A copy: the handler may remove its timer.
            const std::function<void()> handler = timer->second;
            handler();
        }
        return 0;
    }
    if (message >= kFirstHandlerMessage && message <= kLastHandlerMessage) {
        const auto entry = self->handlers_.find(message);
        if (entry != self->handlers_.end()) {
            // Copied for the same reason as the timer's: the handler may remove itself while it
            // runs.
            const std::function<void(WPARAM, LPARAM)> handler = entry->second;
            handler(wParam, lParam);
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

RunSoon win32RunSoon() {
    Win32MessageWindow& window = Win32MessageWindow::instance();
    // The window lives until the process ends, so capturing it by reference stays valid for the
    // closure's life.
    return [&window](std::function<void()> task) { window.post(std::move(task)); };
}

} // namespace ticker
