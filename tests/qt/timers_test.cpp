/*
 * Drives QtTimerFactory's timers on the real Qt event loop. For the plain Timer it covers
 * enabling, intervals, restarting, and how ticks wait for a running handler or a HandlerGate hold;
 * for the MillisecondTimer it covers elapsed-time ticks in periodic and one-shot mode. Tests
 * either wait for a condition with waitUntil or let a Yardstick count out a fixed number of its
 * ticks while the loop runs, so any tick due in that time would be counted.
 */
#include "platform/qt/qt_timers.h"

#include "platform/handler_gate.h"

#include "tests/qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace ticker {
namespace {

using test::waitUntil;
using test::Yardstick;

// factory is declared before timer, so it is built first for the initializer and outlives the
// timer. The handler captures this, so the object must stay where it was built.
struct CountedTimer {
    explicit CountedTimer(std::int32_t interval) : timer(factory.createTimer()) {
        timer->setInterval(interval);
        timer->onTimer([this] { ++ticks; });
    }
    QtTimerFactory factory;
    std::unique_ptr<Timer> timer;
    int ticks = 0;
};

TEST(QtTimer, TicksOnlyWhileEnabled) {
    CountedTimer t(20);
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(8));
    EXPECT_EQ(t.ticks, 0) << "a new timer is disabled";

    t.timer->setEnabled(true);
    EXPECT_TRUE(t.timer->enabled());
    // Waiting for three ticks rather than one shows the timer keeps firing.
    ASSERT_TRUE(waitUntil([&] { return t.ticks >= 3; }));

    t.timer->setEnabled(false);
    EXPECT_FALSE(t.timer->enabled());
    const int ticks = t.ticks;
    ASSERT_TRUE(yardstick.waitTicks(8));
    EXPECT_EQ(t.ticks, ticks);
}

TEST(QtTimer, AnIntervalOfZeroNeverTicksUntilItIsSet) {
    CountedTimer t(0);
    t.timer->setEnabled(true);
    Yardstick yardstick(5);
    ASSERT_TRUE(yardstick.waitTicks(10));
    EXPECT_EQ(t.ticks, 0);

    t.timer->setInterval(10);
    EXPECT_EQ(t.timer->interval(), 10);
    EXPECT_TRUE(waitUntil([&] { return t.ticks >= 1; }));
}

TEST(QtTimer, SettingTheIntervalRestartsTheCountdownButEnablingAgainDoesNot) {
    // Every 40 ms the 200 ms timer is given its interval again: it never gets to
    // the end of its countdown. Re-enabling it instead leaves the countdown alone.
    CountedTimer restarted(200);
    CountedTimer reenabled(200);
    restarted.timer->setEnabled(true);
    reenabled.timer->setEnabled(true);

    QTimer nudge;
    // A precise timer keeps the nudges near 40 ms apart, well inside the 200 ms countdown. Fifteen
    // nudges span about 600 ms, which is three full intervals for the re-enabled timer.
    nudge.setTimerType(Qt::PreciseTimer);
    int nudges = 0;
    QObject::connect(&nudge, &QTimer::timeout, [&] {
        ++nudges;
        restarted.timer->setInterval(200);
        reenabled.timer->setEnabled(true);
    });
    nudge.start(40);
    ASSERT_TRUE(waitUntil([&] { return nudges >= 15; }, 10000));
    nudge.stop();

    EXPECT_GE(reenabled.ticks, 1);
    EXPECT_EQ(restarted.ticks, 0);
    // Once the nudges stop, the restarted countdown runs out and ticks.
    EXPECT_TRUE(waitUntil([&] { return restarted.ticks >= 1; }));
}

TEST(QtTimer, ATickDueWhileAnotherHandlerRunsWaitsForIt) {
    QtTimerFactory factory;
    auto slow = factory.createTimer();
    auto quick = factory.createTimer();
    bool insideSlow = false;
    int slowTicks = 0;
    std::vector<bool> quickSawSlowRunning;

    slow->setInterval(10);
    slow->onTimer([&] {
        // Only the first slow tick runs the inner loop; later ones return at once. So slowTicks
        // reaching 2 shows that slow fired again after the inner loop.
        if (slowTicks++ > 0) {
            return;
        }
        insideSlow = true;
        // A handler that lets the event loop run (as a message box or a blocking
        // download with a progress loop would).
        Yardstick inner(5);
        // While this inner loop runs, quick falls due several times. Each of those ticks must wait
        // until this handler returns, so every entry recorded must be false.
        inner.waitTicks(10);
        insideSlow = false;
    });
    quick->setInterval(5);
    quick->onTimer([&] { quickSawSlowRunning.push_back(insideSlow); });
    slow->setEnabled(true);
    quick->setEnabled(true);

    ASSERT_TRUE(waitUntil([&] { return slowTicks >= 2 && quickSawSlowRunning.size() >= 3; }));
    for (const bool sawIt : quickSawSlowRunning) {
        EXPECT_FALSE(sawIt);
    }
}

TEST(QtTimer, AHoldKeepsTicksBackAndOneRunsAfterIt) {
    CountedTimer t(5);
    t.timer->setEnabled(true);
    {
        // The hold closes the gate for this scope, and ticks that fall due meanwhile are kept back
        // rather than run.
        const HandlerGate::Hold hold;
        EXPECT_FALSE(HandlerGate::isOpen());
        Yardstick yardstick(5);
        ASSERT_TRUE(yardstick.waitTicks(10));
        EXPECT_EQ(t.ticks, 0);
    }
    EXPECT_TRUE(HandlerGate::isOpen());
    EXPECT_TRUE(waitUntil([&] { return t.ticks >= 1; }));
}

TEST(QtTimer, ADisabledTimerDropsTheTickItKeptDuringAHold) {
    CountedTimer t(5);
    t.timer->setEnabled(true);
    {
        const HandlerGate::Hold hold;
        Yardstick yardstick(5);
        ASSERT_TRUE(yardstick.waitTicks(5));
        // Disabling the timer while a tick is kept back drops that tick, so nothing runs once the
        // hold ends.
        t.timer->setEnabled(false);
    }
    Yardstick yardstick(5);
    ASSERT_TRUE(yardstick.waitTicks(10));
    EXPECT_EQ(t.ticks, 0);
}

// Sets a 10 ms period, precise and periodic. Each tick records the milliseconds since the timer
// was switched on.
struct AnimationTimer {
    AnimationTimer() : timer(factory.createMillisecondTimer()) {
        timer->setPeriod(10);
        timer->setPrecise(1);
        timer->setPeriodic(1);
        timer->onTick([this](std::int32_t ms) { elapsed.push_back(ms); });
    }
    QtTimerFactory factory;
    std::unique_ptr<MillisecondTimer> timer;
    std::vector<std::int32_t> elapsed;
};

TEST(QtMillisecondTimer, TicksWithTheTimeSinceSwitchedOnUntilSwitchedOff) {
    AnimationTimer t;
    EXPECT_FALSE(t.timer->enabled());
    t.timer->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return t.elapsed.size() >= 3; }));
    // Switching on while on goes on ticking, the count going on from the first switch-on.
    const std::int32_t before = t.elapsed.back();
    // Switching on again while already on must not restart the elapsed count, so the next value
    // stays above before.
    t.timer->setEnabled(true);
    const std::size_t ticks = t.elapsed.size();
    ASSERT_TRUE(waitUntil([&] { return t.elapsed.size() >= ticks + 2; }));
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

TEST(QtMillisecondTimer, SwitchingOffInsideTheTickEndsTheTicks) {
    AnimationTimer t;
    // This handler replaces the constructor's, which also pushed to elapsed. The expected count of
    // one relies on that replacement.
    t.timer->onTick([&](std::int32_t ms) {
        t.elapsed.push_back(ms);
        t.timer->setEnabled(false);
    });
    t.timer->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return !t.elapsed.empty(); }));
    Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(6));
    EXPECT_EQ(t.elapsed.size(), 1u);
}

TEST(QtMillisecondTimer, InOneShotModeTicksOncePerSwitchOn) {
    AnimationTimer t;
    // In one-shot mode each switch-on gives one tick, after which the timer reports itself off.
    // The second round shows that switching on again re-arms it.
    t.timer->setPeriodic(0);
    for (std::size_t round = 1; round <= 2; ++round) {
        t.timer->setEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return t.elapsed.size() >= round; }));
        Yardstick yardstick(10);
        ASSERT_TRUE(yardstick.waitTicks(5));
        EXPECT_EQ(t.elapsed.size(), round);
        EXPECT_FALSE(t.timer->enabled());
    }
}

} // namespace
} // namespace ticker
