// The program's timers on the platform's event loop, in real time: the periodic timer's
// interval and switch, the millisecond timer's elapsed time and modes, and the handler gate
// around both.
#include "platform/handler_gate.h"
#include "tests/contract/service_factories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

struct CountedTimer {
    explicit CountedTimer(std::int32_t interval) : timer(factory->createTimer()) {
        timer->setInterval(interval);
        timer->onTimer([this] { ++ticks; });
    }
    std::unique_ptr<TimerFactory> factory = makeTimerFactory();
    std::unique_ptr<Timer> timer;
    int ticks = 0;
};

TEST(TimerContract, TicksOnlyWhileEnabled) {
    CountedTimer t(20);
    const auto yardstick = startYardstick(10ms);
    ASSERT_TRUE(yardstick->waitTicks(8));
    EXPECT_EQ(t.ticks, 0) << "a new timer is disabled";

    t.timer->setEnabled(true);
    EXPECT_TRUE(t.timer->enabled());
    ASSERT_TRUE(runEventsUntil([&] { return t.ticks >= 3; }));

    t.timer->setEnabled(false);
    EXPECT_FALSE(t.timer->enabled());
    const int ticks = t.ticks;
    ASSERT_TRUE(yardstick->waitTicks(8));
    EXPECT_EQ(t.ticks, ticks);
}

TEST(TimerContract, AnIntervalOfZeroNeverTicksUntilItIsSet) {
    CountedTimer t(0);
    t.timer->setEnabled(true);
    ASSERT_TRUE(startYardstick(10ms)->waitTicks(10));
    EXPECT_EQ(t.ticks, 0);

    t.timer->setInterval(10);
    EXPECT_EQ(t.timer->interval(), 10);
    EXPECT_TRUE(runEventsUntil([&] { return t.ticks >= 1; }));
}

TEST(TimerContract, SettingTheIntervalRestartsTheCountdownButEnablingAgainDoesNot) {
    // Every 40 ms the 200 ms timer is given its interval again: it never gets to the end of
    // its countdown. Re-enabling the other instead leaves its countdown alone.
    CountedTimer restarted(200);
    CountedTimer reenabled(200);
    restarted.timer->setEnabled(true);
    reenabled.timer->setEnabled(true);

    const auto nudge = startYardstick(40ms);
    for (int nudges = 0; nudges < 15; ++nudges) {
        ASSERT_TRUE(nudge->waitTicks(1));
        restarted.timer->setInterval(200);
        reenabled.timer->setEnabled(true);
    }
    EXPECT_GE(reenabled.ticks, 1);
    EXPECT_EQ(restarted.ticks, 0);
    EXPECT_TRUE(runEventsUntil([&] { return restarted.ticks >= 1; }));
}

TEST(TimerContract, ATickDueWhileAnotherHandlerRunsWaitsForIt) {
    const auto factory = makeTimerFactory();
    auto slow = factory->createTimer();
    auto quick = factory->createTimer();
    bool insideSlow = false;
    int slowTicks = 0;
    std::vector<bool> quickSawSlowRunning;

    slow->setInterval(10);
    slow->onTimer([&] {
        if (slowTicks++ > 0) {
            return;
        }
        insideSlow = true;
        // A handler that runs the event loop (as a message box or a download does).
        startYardstick(10ms)->waitTicks(10);
        insideSlow = false;
    });
    quick->setInterval(10);
    quick->onTimer([&] { quickSawSlowRunning.push_back(insideSlow); });
    slow->setEnabled(true);
    quick->setEnabled(true);

    ASSERT_TRUE(runEventsUntil([&] { return slowTicks >= 2 && quickSawSlowRunning.size() >= 3; }));
    for (const bool sawIt : quickSawSlowRunning) {
        EXPECT_FALSE(sawIt);
    }
}

TEST(TimerContract, TicksKeptDuringAHoldRunOnceEachInTheOrderTheyFellDue) {
    // Two timers of a second fall due during the hold, the first twice, the second once
    // after it; each runs once after the hold, the first first.
    const auto factory = makeTimerFactory();
    auto first = factory->createTimer();
    auto second = factory->createTimer();
    std::vector<std::string> ran;
    first->onTimer([&] { ran.push_back("first"); });
    second->onTimer([&] { ran.push_back("second"); });
    first->setInterval(1000);
    second->setInterval(1000);
    {
        const HandlerGate::Hold hold;
        EXPECT_FALSE(HandlerGate::isOpen());
        first->setEnabled(true);
        const auto yardstick = startYardstick(100ms);
        ASSERT_TRUE(yardstick->waitTicks(12)); // the first fell due once
        second->setEnabled(true);
        ASSERT_TRUE(yardstick->waitTicks(12)); // the first twice, the second once
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_TRUE(HandlerGate::isOpen());
    // The next ticks are due some 600 ms after the hold: what runs now is what was kept.
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() >= 2; }, 400ms));
    pumpEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(TimerContract, ADisabledTimerDropsTheTickItKeptDuringAHold) {
    CountedTimer t(10);
    t.timer->setEnabled(true);
    {
        const HandlerGate::Hold hold;
        ASSERT_TRUE(startYardstick(10ms)->waitTicks(5));
        t.timer->setEnabled(false);
    }
    ASSERT_TRUE(startYardstick(10ms)->waitTicks(10));
    EXPECT_EQ(t.ticks, 0);
}

TEST(TimerContract, ATimerReleasedWhileItsTickWaitsIsNotCalled) {
    int ticks = 0;
    {
        CountedTimer t(10);
        t.timer->onTimer([&] { ++ticks; });
        t.timer->setEnabled(true);
        const HandlerGate::Hold hold;
        ASSERT_TRUE(startYardstick(10ms)->waitTicks(5));
    }
    ASSERT_TRUE(startYardstick(10ms)->waitTicks(5));
    EXPECT_EQ(ticks, 0);
}

TEST(TimerContract, TheSteadyClockKeepsTheMachinesPaceInMillisecondsAndNeverGoesBack) {
    // Awake, the program's steady clock runs with the standard library's: a reading in
    // another unit, or of a clock that stands still, shows here. (That it goes on while the
    // machine sleeps, and that nobody sets it, is the platform's documented promise of the
    // clock it reads.)
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    constexpr std::int64_t kResolution = 20; // the system timer's, at the coarsest
    const std::unique_ptr<TimerFactory> factory = makeTimerFactory();
    const auto before = Clock::now();
    const std::int64_t first = factory->steadyMilliseconds();
    const auto afterFirst = Clock::now();
    std::int64_t latest = first;
    bool wentBack = false;
    const auto yardstick = startYardstick(10ms);
    ASSERT_TRUE(runEventsUntil([&] {
        const std::int64_t now = factory->steadyMilliseconds();
        wentBack = wentBack || now < latest;
        latest = now;
        return yardstick->ticks() >= 25;
    }));
    const auto beforeLast = Clock::now();
    const std::int64_t last = factory->steadyMilliseconds();
    const auto after = Clock::now();
    EXPECT_FALSE(wentBack);
    EXPECT_GE(last - first, ms(beforeLast - afterFirst) - kResolution);
    EXPECT_LE(last - first, ms(after - before) + kResolution);
}

struct AnimationTimer {
    explicit AnimationTimer(std::int32_t period = 10) : timer(factory->createMillisecondTimer()) {
        timer->setPeriod(period);
        timer->setPrecise(1);
        timer->setPeriodic(1);
        timer->onTick([this](std::int32_t ms) { elapsed.push_back(ms); });
    }
    std::unique_ptr<TimerFactory> factory = makeTimerFactory();
    std::unique_ptr<MillisecondTimer> timer;
    std::vector<std::int32_t> elapsed;
};

TEST(MillisecondTimerContract, TicksWithTheTimeSinceSwitchedOnUntilSwitchedOff) {
    AnimationTimer t;
    EXPECT_FALSE(t.timer->enabled());
    t.timer->setEnabled(true);
    ASSERT_TRUE(runEventsUntil([&] { return t.elapsed.size() >= 3; }));
    // Switching on while on goes on ticking, the count going on from the first switch-on.
    const std::int32_t before = t.elapsed.back();
    t.timer->setEnabled(true);
    const std::size_t ticks = t.elapsed.size();
    ASSERT_TRUE(runEventsUntil([&] { return t.elapsed.size() >= ticks + 2; }));
    EXPECT_GT(t.elapsed.back(), before);
    for (std::size_t i = 1; i < t.elapsed.size(); ++i) {
        EXPECT_GE(t.elapsed[i], t.elapsed[i - 1]);
    }
    EXPECT_GE(t.elapsed.front(), 0);

    t.timer->setEnabled(false);
    EXPECT_FALSE(t.timer->enabled());
    const std::size_t stopped = t.elapsed.size();
    ASSERT_TRUE(startYardstick(10ms)->waitTicks(6));
    EXPECT_EQ(t.elapsed.size(), stopped);
}

TEST(MillisecondTimerContract, SwitchingOffInsideTheTickEndsTheTicks) {
    AnimationTimer t;
    t.timer->onTick([&](std::int32_t ms) {
        t.elapsed.push_back(ms);
        t.timer->setEnabled(false);
    });
    t.timer->setEnabled(true);
    ASSERT_TRUE(runEventsUntil([&] { return !t.elapsed.empty(); }));
    ASSERT_TRUE(startYardstick(10ms)->waitTicks(6));
    EXPECT_EQ(t.elapsed.size(), 1u);
}

TEST(MillisecondTimerContract, InOneShotModeTicksOncePerSwitchOn) {
    AnimationTimer t;
    t.timer->setPeriodic(0);
    for (std::size_t round = 1; round <= 2; ++round) {
        t.timer->setEnabled(true);
        ASSERT_TRUE(runEventsUntil([&] { return t.elapsed.size() >= round; }));
        ASSERT_TRUE(startYardstick(10ms)->waitTicks(5));
        EXPECT_EQ(t.elapsed.size(), round);
        EXPECT_FALSE(t.timer->enabled());
    }
}

TEST(MillisecondTimerContract, TheAnimationsPeriodIsKeptNeverShortened) {
    // The wipe's 25 ms, precise: 40 ticks. No tick comes before its time (the n-th tick at
    // n periods after the switch-on, give or take the clock's millisecond), however late
    // the ones before it came; how near the period they come is the system's, printed, not
    // judged.
    constexpr std::int32_t kPeriod = 25;
    AnimationTimer t(kPeriod);
    t.timer->setEnabled(true);
    ASSERT_TRUE(runEventsUntil([&] { return t.elapsed.size() >= 40; }, 20s));
    t.timer->setEnabled(false);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_GE(t.elapsed[i], static_cast<std::int32_t>(i + 1) * kPeriod - 2) << "tick " << i;
    }
    std::vector<std::int32_t> gaps;
    for (std::size_t i = 1; i < 40; ++i) {
        gaps.push_back(t.elapsed[i] - t.elapsed[i - 1]);
    }
    std::cout << "[millisecond timer, " << platformName() << "] " << kPeriod
              << " ms asked: first tick at " << t.elapsed.front() << " ms, mean period "
              << static_cast<double>(t.elapsed[39] - t.elapsed[0]) / 39 << " ms, longest "
              << *std::max_element(gaps.begin(), gaps.end()) << " ms\n";
}

} // namespace
} // namespace ticker::test
