/*
 * Fits native timers to the Timer and MillisecondTimer contracts. Each tick passes mayCall, so a
 * tick while the handler gate is shut is kept and replayed once by retryKeptCall. Switching a
 * timer on or off drops any kept tick.
 */
#include "platform/gated_timer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ticker {

// The native callback captures this; native_ is declared last, so it is destroyed before the other
// members.
GatedTimer::GatedTimer(RunSoon runSoon, const MakeNativeTimer& makeNative)
    : GatedCaller(std::move(runSoon)), native_(makeNative([this] { tick(); })) {}

// While enabled, a new interval restarts a full period; while disabled it is only stored for the
// next switch-on.
void GatedTimer::setInterval(std::int32_t milliseconds) {
    interval_ = milliseconds;
    if (enabled_) {
        restart();
    }
}

void GatedTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled_) {
        restart();
        return;
    }
    native_->stop();
    dropKeptCall();
}

void GatedTimer::restart() {
    // Discards a tick kept at the closed gate, so a restart never delivers the old period's tick.
    dropKeptCall();
    // An interval of 0 or less never ticks, instead of ticking on every turn of the event
    // loop.
    if (interval_ > 0) {
        native_->start(interval_, false);
    } else {
        native_->stop();
    }
}

void GatedTimer::tick() {
    if (!enabled_ || interval_ <= 0 || !mayCall()) {
        return;
    }
    if (handler_) {
        runGated(handler_);
    }
}

GatedMillisecondTimer::GatedMillisecondTimer(RunSoon runSoon, const MakeNativeTimer& makeNative,
                                             std::function<std::int64_t()> steadyMilliseconds)
    : GatedCaller(std::move(runSoon)), steadyMilliseconds_(std::move(steadyMilliseconds)),
      native_(makeNative([this] { tick(); })) {}

void GatedMillisecondTimer::setEnabled(bool on) {
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    dropKeptCall();
    if (!on) {
        native_->stop();
        return;
    }
    // Every tick's elapsed time counts from this moment; a period of 0 or less is raised to 1 ms.
    switchedOn_ = steadyMilliseconds_();
    native_->start(std::max<std::int32_t>(period_, 1), precise_);
}

void GatedMillisecondTimer::tick() {
    if (!enabled_ || !mayCall()) {
        return;
    }
    if (!periodic_) {
        // One tick per switch-on.
        enabled_ = false;
        native_->stop();
    }
    if (handler_) {
        // Measured from the switch-on rather than the previous tick, so a periodic 100 ms timer
        // reports about 100, 200, 300.
        const std::int64_t elapsed = steadyMilliseconds_() - switchedOn_;
        // Clamped to 0 through int32 max, so a clock read that goes backwards gives 0.
        runGated(handler_, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                               elapsed, 0, std::numeric_limits<std::int32_t>::max())));
    }
}

} // namespace ticker
