/*
 * Supplies the program's timers by handing makeNativeTimer to GatedTimer and
 * GatedMillisecondTimer. Each native timer registers its tick with the shared message window and
 * runs by SetTimer on that window, under the id it got back. A precise start raises the system
 * timer resolution to 1 ms. Where user32 exports SetCoalescableTimer, a precise start also asks
 * that the timer not be coalesced. Stopping, a start that is not precise, or destroying the timer
 * gives that resolution back.
 */
#include "platform/win32/win32_timers.h"

#include "platform/gated_timer.h"
#include "platform/win32/win32_message_window.h"

#include <mmsystem.h>

#include <functional>
#include <utility>

namespace ticker {

namespace {

/// SetCoalescableTimer (Windows 8 on), found at run time; null on older systems.
using SetCoalescableTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
// The export is looked up once, on the first call, and kept in a function-local static. It is null
// when user32 is not loaded or lacks SetCoalescableTimer.
SetCoalescableTimerFunction setCoalescableTimer() {
    static const SetCoalescableTimerFunction function = [] {
        const HMODULE user = ::GetModuleHandleW(L"user32.dll");
        return user == nullptr
                   ? nullptr
                   : reinterpret_cast<SetCoalescableTimerFunction>(
                         reinterpret_cast<void*>(::GetProcAddress(user, "SetCoalescableTimer")));
    }();
    return function;
}
/// The tolerance that asks for no coalescing (TIMERV_NO_COALESCING).
constexpr ULONG kNoCoalescing = 0xFFFFFFFF;

/// A SetTimer timer of the message window as the gated timers' native timer.
class Win32NativeTimer final : public NativeTimer {
  public:
    explicit Win32NativeTimer(std::function<void()> tick)
        : window_(Win32MessageWindow::instance()), id_(window_.addTimer(std::move(tick))) {}
    ~Win32NativeTimer() override {
        // Stopping first gives back any 1 ms resolution, even for a timer destroyed while running.
        stop();
        window_.removeTimer(id_);
    }
    Win32NativeTimer(const Win32NativeTimer&) = delete;
    Win32NativeTimer& operator=(const Win32NativeTimer&) = delete;

    /// SetTimer on a running timer starts it over.
    void start(std::int32_t milliseconds, bool precise) override {
        const auto period = static_cast<UINT>(milliseconds);
        // Each timer calls timeBeginPeriod at most once while precise, so each successful call is
        // matched by one timeEndPeriod. A failed call leaves the flag false, and the next precise
        // start tries again.
        if (precise && !finerResolution_) {
            finerResolution_ = ::timeBeginPeriod(1) == TIMERR_NOERROR;
        } else if (!precise) {
            endFinerResolution();
        }
        const SetCoalescableTimerFunction coalescable = setCoalescableTimer();
        if (precise && coalescable != nullptr) {
            coalescable(window_.hwnd(), id_, period, nullptr, kNoCoalescing);
        } else {
            ::SetTimer(window_.hwnd(), id_, period, nullptr);
        }
    }

    void stop() override {
        ::KillTimer(window_.hwnd(), id_);
        endFinerResolution();
    }

  private:
    void endFinerResolution() {
        if (finerResolution_) {
            ::timeEndPeriod(1);
            finerResolution_ = false;
        }
    }

    Win32MessageWindow& window_;
    UINT_PTR id_ = 0;
    /// timeBeginPeriod(1) is in force for this timer.
    bool finerResolution_ = false;
};

std::unique_ptr<NativeTimer> makeNativeTimer(std::function<void()> tick) {
    return std::make_unique<Win32NativeTimer>(std::move(tick));
}

} // namespace

std::unique_ptr<Timer> Win32TimerFactory::createTimer() {
    return std::make_unique<GatedTimer>(win32RunSoon(), makeNativeTimer);
}

std::unique_ptr<MillisecondTimer> Win32TimerFactory::createMillisecondTimer() {
    return std::make_unique<GatedMillisecondTimer>(win32RunSoon(), makeNativeTimer);
}

std::int64_t Win32TimerFactory::steadyMilliseconds() const {
    return static_cast<std::int64_t>(::GetTickCount64());
}

} // namespace ticker
