#pragma once

#include "platform/handler_gate.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ticker {

/// What a platform gives the program's timers: a timer of its own that ticks on the
/// user-interface thread, from its event loop, once per period until stopped.
class NativeTimer {
  public:
    virtual ~NativeTimer() = default;
    NativeTimer() = default;
    NativeTimer(const NativeTimer&) = delete;
    NativeTimer& operator=(const NativeTimer&) = delete;

    /// Ticks every `milliseconds` (1 or more) from now on; a running timer starts over.
    /// `precise`: keep the period as closely as the system can (its finest resolution, no
    /// merging with other timers' ticks); otherwise the system may align the ticks within a
    /// few percent of the period.
    virtual void start(std::int32_t milliseconds, bool precise) = 0;
    /// No tick follows until the next `start`. Harmless when stopped.
    virtual void stop() = 0;
};

/// Makes a native timer, stopped, whose ticks call `tick`.
using MakeNativeTimer = std::function<std::unique_ptr<NativeTimer>(std::function<void()> tick)>;

/// The program's periodic timer on any platform: the contract of `Timer` kept over a native
/// timer, its handler passing the `HandlerGate`. Ticks are coarse.
class GatedTimer final : public Timer, private GatedCaller {
  public:
    GatedTimer(RunSoon runSoon, const MakeNativeTimer& makeNative);

    void setInterval(std::int32_t milliseconds) override;
    std::int32_t interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return enabled_; }
    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

  private:
    /// A full interval from now; stopped for an interval of 0 or less.
    void restart();
    void tick();
    void retryKeptCall() override { tick(); }

    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::function<void()> handler_;
    std::unique_ptr<NativeTimer> native_;
};

/// The program's millisecond timer on any platform: the contract of `MillisecondTimer` kept
/// over a native timer, its handler passing the `HandlerGate`. The elapsed time its ticks
/// carry is read from `steadyMilliseconds`.
class GatedMillisecondTimer final : public MillisecondTimer, private GatedCaller {
  public:
    GatedMillisecondTimer(
        RunSoon runSoon, const MakeNativeTimer& makeNative,
        std::function<std::int64_t()> steadyMilliseconds = TimerFactory::steadyClockMilliseconds);

    void setPeriod(std::int32_t milliseconds) override { period_ = milliseconds; }
    void setPrecise(std::int32_t mode) override { precise_ = mode != 0; }
    void setPeriodic(std::int32_t mode) override { periodic_ = mode != 0; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void onTick(std::function<void(std::int32_t milliseconds)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    void tick();
    void retryKeptCall() override { tick(); }

    std::function<std::int64_t()> steadyMilliseconds_;
    std::int64_t switchedOn_ = 0;
    std::int32_t period_ = 0;
    bool precise_ = false;
    bool periodic_ = true;
    bool enabled_ = false;
    std::function<void(std::int32_t)> handler_;
    std::unique_ptr<NativeTimer> native_;
};

} // namespace ticker
