#include "platform/win32/win32_timers.h"

#include "platform/handler_gate.h"
#include "platform/win32/win32_message_window.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace ticker {

namespace {

/// Runs one tick handler with the gate closed.
template <typename Handler, typename... Args> void runGated(const Handler& handler, Args... args) {
    // A copy: the handler may release the timer that holds it.
    const Handler call = handler;
    const HandlerGate::Hold hold;
    call(args...);
}

/// SetCoalescableTimer (Windows 8 on), found at run time; null on older systems.
using SetCoalescableTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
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

/// A form's timer control: an interval and an Enabled switch.
class Win32Timer final : public Timer, private GatedCaller {
  public:
    Win32Timer() : GatedCaller(win32RunSoon()), window_(Win32MessageWindow::instance()) {
        id_ = window_.addTimer([this] { tick(); });
    }
    ~Win32Timer() override { window_.removeTimer(id_); }
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;

    void setInterval(std::int32_t milliseconds) override {
        interval_ = milliseconds;
        if (enabled_) {
            restart();
        }
    }
    std::int32_t interval() const override { return interval_; }

    void setEnabled(bool enabled) override {
        if (enabled == enabled_) {
            return;
        }
        enabled_ = enabled;
        if (enabled_) {
            restart();
        } else {
            ::KillTimer(window_.hwnd(), id_);
            dropKeptCall();
        }
    }
    bool enabled() const override { return enabled_; }

    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  private:
    /// A full interval from now (SetTimer on a running timer starts it over). An interval of
    /// 0 or less never ticks, as with a form's timer control.
    void restart() {
        dropKeptCall();
        if (interval_ > 0) {
            ::SetTimer(window_.hwnd(), id_, static_cast<UINT>(interval_), nullptr);
        } else {
            ::KillTimer(window_.hwnd(), id_);
        }
    }

    void retryKeptCall() override { tick(); }

    void tick() {
        if (!enabled_ || interval_ <= 0) {
            return;
        }
        if (!mayCall()) {
            return;
        }
        if (handler_) {
            runGated(handler_);
        }
    }

    Win32MessageWindow& window_;
    UINT_PTR id_ = 0;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::function<void()> handler_;
};

/// The animation's millisecond timer: ticks with the time since it was switched on.
class Win32MillisecondTimer final : public MillisecondTimer, private GatedCaller {
  public:
    Win32MillisecondTimer() : GatedCaller(win32RunSoon()), window_(Win32MessageWindow::instance()) {
        id_ = window_.addTimer([this] { tick(); });
    }
    ~Win32MillisecondTimer() override {
        stop();
        window_.removeTimer(id_);
    }
    Win32MillisecondTimer(const Win32MillisecondTimer&) = delete;
    Win32MillisecondTimer& operator=(const Win32MillisecondTimer&) = delete;

    void setPeriod(std::int32_t milliseconds) override { period_ = milliseconds; }
    void setPrecise(std::int32_t mode) override { precise_ = mode != 0; }
    void setPeriodic(std::int32_t mode) override { periodic_ = mode != 0; }

    void setEnabled(bool on) override {
        if (on == enabled_) {
            return;
        }
        dropKeptCall();
        if (!on) {
            stop();
            return;
        }
        enabled_ = true;
        since_ = std::chrono::steady_clock::now();
        const auto period = static_cast<UINT>(std::max<std::int32_t>(period_, 1));
        if (precise_ && ::timeBeginPeriod(1) == TIMERR_NOERROR) {
            finerResolution_ = true;
        }
        const SetCoalescableTimerFunction coalescable = setCoalescableTimer();
        if (precise_ && coalescable != nullptr) {
            coalescable(window_.hwnd(), id_, period, nullptr, kNoCoalescing);
        } else {
            ::SetTimer(window_.hwnd(), id_, period, nullptr);
        }
    }
    bool enabled() const override { return enabled_; }

    void onTick(std::function<void(std::int32_t)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    void stop() {
        enabled_ = false;
        ::KillTimer(window_.hwnd(), id_);
        if (finerResolution_) {
            ::timeEndPeriod(1);
            finerResolution_ = false;
        }
    }

    void retryKeptCall() override { tick(); }

    void tick() {
        if (!enabled_) {
            return;
        }
        if (!mayCall()) {
            return;
        }
        if (!periodic_) {
            stop(); // one tick per switch-on
        }
        if (handler_) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - since_);
            runGated(handler_, static_cast<std::int32_t>(elapsed.count()));
        }
    }

    Win32MessageWindow& window_;
    UINT_PTR id_ = 0;
    std::chrono::steady_clock::time_point since_{};
    std::int32_t period_ = 0;
    bool precise_ = false;
    bool periodic_ = true;
    bool enabled_ = false;
    /// timeBeginPeriod(1) is in force for this timer.
    bool finerResolution_ = false;
    std::function<void(std::int32_t)> handler_;
};

} // namespace

std::unique_ptr<Timer> Win32TimerFactory::createTimer() {
    return std::make_unique<Win32Timer>();
}

std::unique_ptr<MillisecondTimer> Win32TimerFactory::createMillisecondTimer() {
    return std::make_unique<Win32MillisecondTimer>();
}

} // namespace ticker
