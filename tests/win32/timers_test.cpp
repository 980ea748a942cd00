#include "platform/win32/win32_timers.h"

#include "platform/handler_gate.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;
using test::Yardstick;

struct CountedTimer {
    explicit CountedTimer(std::int32_t interval) : timer(factory.createTimer()) {
        timer->setInterval(interval);
        timer->onTimer([this] { ++ticks; });
    }
    Win32TimerFactory factory;
    std::unique_ptr<Timer> timer;
    int ticks = 0;
};

TEST(Win32Timer, TicksOnlyWhileEnabled) {
    CountedTimer t(20);
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(8));
    EXPECT_EQ(t.ticks, 0) << "a new timer is disabled";

    t.timer->setEnabled(true);
    EXPECT_TRUE(t.timer->enabled());
    ASSERT_TRUE(pumpUntil([&] { return t.ticks >= 3; }));

    t.timer->setEnabled(false);
    EXPECT_FALSE(t.timer->enabled());
    const int ticks = t.ticks;
    ASSERT_TRUE(yardstick.waitTicks(8));
    EXPECT_EQ(t.ticks, ticks);
}

TEST(Win32Timer, AnIntervalOfZeroNeverTicksUntilItIsSet) {
    CountedTimer t(0);
    t.timer->setEnabled(true);
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(10));
    EXPECT_EQ(t.ticks, 0);

    t.timer->setInterval(10);
    EXPECT_EQ(t.timer->interval(), 10);
    EXPECT_TRUE(pumpUntil([&] { return t.ticks >= 1; }));
}

TEST(Win32Timer, SettingTheIntervalRestartsTheCountdownButEnablingAgainDoesNot) {
    // Every 40 ms the 200 ms timer is given its interval again: it never gets to the end of
    // its countdown. Re-enabling the other instead leaves its countdown alone.
    CountedTimer restarted(200);
    CountedTimer reenabled(200);
    restarted.timer->setEnabled(true);
    reenabled.timer->setEnabled(true);

    Yardstick nudge(40);
    for (int nudges = 0; nudges < 15; ++nudges) {
        ASSERT_TRUE(nudge.waitTicks(1));
        restarted.timer->setInterval(200);
        reenabled.timer->setEnabled(true);
    }
    EXPECT_GE(reenabled.ticks, 1);
    EXPECT_EQ(restarted.ticks, 0);
    EXPECT_TRUE(pumpUntil([&] { return restarted.ticks >= 1; }));
}

TEST(Win32Timer, ATickDueWhileAnotherHandlerRunsWaitsForIt) {
    Win32TimerFactory factory;
    auto slow = factory.createTimer();
    auto quick = factory.createTimer();
    bool insideSlow = false;
    int slowTicks = 0;
    std::vector<bool> quickSawSlowRunning;

    slow->setInterval(10);
    slow->onTimer([&] {
        if (slowTicks++ > 0) {
            return;
        }
        insideSlow = true;
        // A handler that runs the message loop (as a message box or a download does).
        Yardstick inner(10);
        inner.waitTicks(10);
        insideSlow = false;
    });
    quick->setInterval(10);
    quick->onTimer([&] { quickSawSlowRunning.push_back(insideSlow); });
    slow->setEnabled(true);
    quick->setEnabled(true);

    ASSERT_TRUE(pumpUntil([&] { return slowTicks >= 2 && quickSawSlowRunning.size() >= 3; }));
    for (const bool sawIt : quickSawSlowRunning) {
        EXPECT_FALSE(sawIt);
    }
}

TEST(Win32Timer, TicksKeptDuringAHoldRunOnceEachInTheOrderTheyFellDue) {
    // Two timers of a second fall due during the hold, the first twice, the second once
    // after it; each runs once after the hold, the first first.
    Win32TimerFactory factory;
    auto first = factory.createTimer();
    auto second = factory.createTimer();
    std::vector<std::string> ran;
    first->onTimer([&] { ran.push_back("first"); });
    second->onTimer([&] { ran.push_back("second"); });
    first->setInterval(1000);
    second->setInterval(1000);
    {
        const HandlerGate::Hold hold;
        EXPECT_FALSE(HandlerGate::isOpen());
        first->setEnabled(true);
        Yardstick yardstick(100);
        ASSERT_TRUE(yardstick.waitTicks(12)); // the first fell due once
        second->setEnabled(true);
        ASSERT_TRUE(yardstick.waitTicks(12)); // the first twice, the second once
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_TRUE(HandlerGate::isOpen());
    // The next ticks are due some 600 ms after the hold: what runs now is what was kept.
    ASSERT_TRUE(pumpUntil([&] { return ran.size() >= 2; }, 400ms));
    test::pumpMessages();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(Win32Timer, ADisabledTimerDropsTheTickItKeptDuringAHold) {
    CountedTimer t(10);
    t.timer->setEnabled(true);
    {
        const HandlerGate::Hold hold;
        Yardstick yardstick(10);
        ASSERT_TRUE(yardstick.waitTicks(5));
        t.timer->setEnabled(false);
    }
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(10));
    EXPECT_EQ(t.ticks, 0);
}

TEST(Win32Timer, ATimerReleasedWhileItsTickWaitsIsNotCalled) {
    int ticks = 0;
    {
        CountedTimer t(10);
        t.timer->onTimer([&] { ++ticks; });
        t.timer->setEnabled(true);
        const HandlerGate::Hold hold;
        Yardstick yardstick(10);
        ASSERT_TRUE(yardstick.waitTicks(5));
    }
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(5));
    EXPECT_EQ(ticks, 0);
}

struct AnimationTimer {
    explicit AnimationTimer(std::int32_t period = 10) : timer(factory.createMillisecondTimer()) {
        timer->setPeriod(period);
        timer->setPrecise(1);
        timer->setPeriodic(1);
        timer->onTick([this](std::int32_t ms) { elapsed.push_back(ms); });
    }
    Win32TimerFactory factory;
    std::unique_ptr<MillisecondTimer> timer;
    std::vector<std::int32_t> elapsed;
};

TEST(Win32MillisecondTimer, TicksWithTheTimeSinceSwitchedOnUntilSwitchedOff) {
    AnimationTimer t;
    EXPECT_FALSE(t.timer->enabled());
    t.timer->setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return t.elapsed.size() >= 3; }));
    // Switching on while on goes on ticking, the count going on from the first switch-on.
    const std::int32_t before = t.elapsed.back();
    t.timer->setEnabled(true);
    const std::size_t ticks = t.elapsed.size();
    ASSERT_TRUE(pumpUntil([&] { return t.elapsed.size() >= ticks + 2; }));
    EXPECT_GT(t.elapsed.back(), before);
    for (std::size_t i = 1; i < t.elapsed.size(); ++i) {
        EXPECT_GE(t.elapsed[i], t.elapsed[i - 1]);
    }
    EXPECT_GE(t.elapsed.front(), 0);

    t.timer->setEnabled(false);
    EXPECT_FALSE(t.timer->enabled());
    const std::size_t stopped = t.elapsed.size();
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(6));
    EXPECT_EQ(t.elapsed.size(), stopped);
}

TEST(Win32MillisecondTimer, SwitchingOffInsideTheTickEndsTheTicks) {
    AnimationTimer t;
    t.timer->onTick([&](std::int32_t ms) {
        t.elapsed.push_back(ms);
        t.timer->setEnabled(false);
    });
    t.timer->setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return !t.elapsed.empty(); }));
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(6));
    EXPECT_EQ(t.elapsed.size(), 1u);
}

TEST(Win32MillisecondTimer, InOneShotModeTicksOncePerSwitchOn) {
    AnimationTimer t;
    t.timer->setPeriodic(0);
    for (std::size_t round = 1; round <= 2; ++round) {
        t.timer->setEnabled(true);
        ASSERT_TRUE(pumpUntil([&] { return t.elapsed.size() >= round; }));
        Yardstick yardstick(10);
        ASSERT_TRUE(yardstick.waitTicks(5));
        EXPECT_EQ(t.elapsed.size(), round);
        EXPECT_FALSE(t.timer->enabled());
    }
}

TEST(Win32MillisecondTimer, TheAnimationsPeriodIsKeptNeverShortened) {
    // The wipe's 25 ms, precise: 40 ticks. No tick comes before its time (the n-th tick at
    // n periods after the switch-on, give or take the clock's millisecond), however late
    // the ones before it came; how near the period they come is the system's, printed, not
    // judged.
    constexpr std::int32_t kPeriod = 25;
    AnimationTimer t(kPeriod);
    t.timer->setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return t.elapsed.size() >= 40; }, 20s));
    t.timer->setEnabled(false);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_GE(t.elapsed[i], static_cast<std::int32_t>(i + 1) * kPeriod - 2) << "tick " << i;
    }
    std::vector<std::int32_t> gaps;
    for (std::size_t i = 1; i < 40; ++i) {
        gaps.push_back(t.elapsed[i] - t.elapsed[i - 1]);
    }
    std::cout << "[millisecond timer] " << kPeriod << " ms asked: first tick at "
              << t.elapsed.front() << " ms, mean period "
              << static_cast<double>(t.elapsed[39] - t.elapsed[0]) / 39 << " ms, longest "
              << *std::max_element(gaps.begin(), gaps.end()) << " ms\n";
}

} // namespace
} // namespace ticker
