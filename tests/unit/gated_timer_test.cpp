// The program's timers as every platform runs them: their state machine over a native timer
// that the test ticks, the handler gate and an event loop that turns when the test says.
#include "platform/gated_timer.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

/// A native timer that notes what it is asked; the test ticks it (also when it is stopped,
/// as a tick already on its way would come).
class FakeNativeTimer final : public NativeTimer {
  public:
    // Keeps a reference to the script's log, so the script must outlive it. Each start and stop is
    // logged in the order it is asked.
    explicit FakeNativeTimer(std::vector<std::string>& log) : log_(log) {}
    void start(std::int32_t milliseconds, bool precise) override {
        // A precise start(25, true) logs "start 25 precise", a coarse one just "start 25"; the
        // millisecond cases tell the two modes apart by this.
        log_.push_back("start " + std::to_string(milliseconds) + (precise ? " precise" : ""));
    }
    void stop() override { log_.push_back("stop"); }

  private:
    std::vector<std::string>& log_;
};

/// One timer, its native timer, the gate, the event loop and the clock, driven by steps:
/// "tick" (the native timer ticks), "hold" and "release" (another handler closes the gate
/// and ends), "turn" (the event loop runs what waits), "clock N" (the steady clock reads N)
/// and the timer's own settings. The log holds, in order, what the native timer was asked,
/// the holds, releases and turns, and each run of the handler.
class TimerScript {
  public:
    // Ends any hold a case left open before the queued tasks and the tick are destroyed, so the
    // gate opens again when the script goes.
    ~TimerScript() { holds_.clear(); }

    RunSoon runSoon() {
        // Only queues the task. Nothing posted runs until a "turn" step, which lets the cases show
        // that kept ticks wait for the event loop rather than running when the gate opens.
        return [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    }
    MakeNativeTimer makeNative() {
        return [this](std::function<void()> tick) {
            // Each native timer made overwrites `tick_`, so "tick" steps reach only the timer made
            // last.
            tick_ = std::move(tick);
            return std::make_unique<FakeNativeTimer>(log);
        };
    }
    std::function<std::int64_t()> clock() {
        // Only a "clock N" step moves the time. Switched on at 1000 and ticked at 1025, a timer
        // reports "ran 25".
        return [this] { return now_; };
    }
    /// What the handler notes: "ran" (and the time it was given), or a complaint when the
    /// gate was open around it.
    std::string ran(const std::string& what) {
        // The gate is read while the handler runs. Handlers are expected to run with it closed, so
        // an open gate shows up as a different log entry and fails the comparison.
        return HandlerGate::isOpen() ? what + " with the gate open" : what;
    }

    /// Runs `steps` ("op N; op; ..."); `setting` takes the timer's own.
    void run(const std::string& steps,
             const std::function<void(const std::string& op, std::int32_t value)>& setting) {
        std::istringstream in(steps);
        std::string step;
        while (std::getline(in, step, ';')) {
            std::istringstream words(step);
            std::string op;
            std::int32_t value = 0;
            // Steps are split on ';' and read as an op and an optional number, leading spaces
            // skipped. " on" gives value 0, and " interval -5" gives -5.
            words >> op >> value;
            if (op == "tick") {
                // Calls the timer's tick whether the timer is on or not, as a tick already on its
                // way would come.
                tick_();
            } else if (op == "hold") {
                log.push_back(op);
                // Each hold lives on the heap so it outlasts its step. "release" ends the newest
                // one, matching nested holds.
                holds_.push_back(std::make_unique<HandlerGate::Hold>());
            } else if (op == "release") {
                log.push_back(op);
                holds_.pop_back();
            } else if (op == "turn") {
                // "turn" is logged before the tasks run, so any "ran" they cause follows it in the
                // log.
                log.push_back(op);
                turn();
            } else if (op == "clock") {
                now_ = value;
            } else {
                // Any other op is the timer's own setting, handed to the test, which asserts that
                // it knows the op.
                setting(op, value);
            }
        }
    }

    std::vector<std::string> log;

  private:
    void turn() {
        while (!tasks_.empty()) {
            // Moving the task out and popping it before the call leaves the deque free for tasks
            // that this task posts, and those run in the same turn.
            const std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> tasks_;
    std::function<void()> tick_;
    std::vector<std::unique_ptr<HandlerGate::Hold>> holds_;
    // Starts at 0, so cases with no clock step see times counted from 0, as in the one-shot "ran
    // 0".
    std::int64_t now_ = 0;
};

struct ScriptCase {
    const char* name;
    const char* steps;
    std::vector<std::string> log;
    // The value enabled() must report once all the steps have run.
    bool onAfter;
};

TEST(GatedTimer, KeepsTheTimersContractOverItsNativeTimer) {
    const ScriptCase cases[] = {
        {"a new timer is off and does not tick", "tick", {}, false},
        {"switched on, it starts a full interval and runs each tick",
         "interval 100; on; tick; tick",
         {"start 100", "ran", "ran"},
         true},
        {"switching on a timer that is on changes nothing",
         "interval 100; on; on; tick",
         {"start 100", "ran"},
         true},
        {"a new interval while on starts a full one from now",
         "interval 100; on; interval 250",
         {"start 100", "start 250"},
         true},
        {"a new interval while off waits for the switch-on",
         "interval 100; interval 250; on",
         {"start 250"},
         true},
        {"switched off, a tick on its way is not run",
         "interval 100; on; off; tick",
         {"start 100", "stop"},
         false},
        {"an interval of 0 or less never ticks",
         "on; tick; interval -5; tick; interval 10; tick",
         {"stop", "stop", "start 10", "ran"},
         true},
        {"ticks due while the gate is closed run once, from the event loop after it opens",
         "interval 100; on; hold; tick; tick; turn; release; turn; turn",
         {"start 100", "hold", "turn", "release", "turn", "ran", "turn"},
         true},
        {"switching off drops a kept tick",
         "interval 100; on; hold; tick; off; release; turn",
         {"start 100", "hold", "stop", "release", "turn"},
         false},
        {"a new interval drops a kept tick",
         "interval 100; on; hold; tick; interval 200; release; turn",
         {"start 100", "hold", "start 200", "release", "turn"},
         true},
        {"switching on again keeps a kept tick",
         "interval 100; on; hold; tick; on; release; turn",
         {"start 100", "hold", "release", "turn", "ran"},
         true},
        {"a kept tick that finds the gate closed again waits for the next opening",
         "interval 100; on; hold; tick; release; hold; turn; release; turn",
         {"start 100", "hold", "release", "hold", "turn", "release", "turn", "ran"},
         true},
    };
    for (const ScriptCase& c : cases) {
        // Each case gets a new script and timer, so nothing carries over; the trace names the
        // failing case.
        SCOPED_TRACE(c.name);
        TimerScript script;
        GatedTimer timer(script.runSoon(), script.makeNative());
        timer.onTimer([&] { script.log.push_back(script.ran("ran")); });
        script.run(c.steps, [&](const std::string& op, std::int32_t value) {
            if (op == "interval") {
                timer.setInterval(value);
                // interval() returns the value as set, 0 and -5 included, although such intervals
                // stop the native timer instead of starting it.
                EXPECT_EQ(timer.interval(), value);
            } else {
                ASSERT_TRUE(op == "on" || op == "off") << op;
                timer.setEnabled(op == "on");
            }
        });
        EXPECT_EQ(script.log, c.log);
        EXPECT_EQ(timer.enabled(), c.onAfter);
    }
}

TEST(GatedMillisecondTimer, KeepsTheMillisecondTimersContractOverItsNativeTimer) {
    const ScriptCase cases[] = {
        {"a new timer is off and does not tick", "tick", {}, false},
        {"switched on, it ticks with the time since the switch-on",
         "period 25; precise 1; clock 1000; on; clock 1025; tick; clock 1051; tick",
         {"start 25 precise", "ran 25", "ran 51"},
         true},
        {"in coarse mode the native timer is coarse", "period 25; on", {"start 25"}, true},
        {"a period under 1 ms asks for 1 ms",
         "period 0; on; off; period -3; on",
         {"start 1", "stop", "start 1"},
         true},
        {"switching on while on changes nothing, the time counting on from the first",
         "period 10; clock 0; on; clock 30; on; clock 40; tick",
         {"start 10", "ran 40"},
         true},
        {"switched off, a tick on its way is not run",
         "period 10; on; off; tick",
         {"start 10", "stop"},
         false},
        {"in one-shot mode it ticks once per switch-on",
         "period 10; periodic 0; on; tick; tick; on; tick",
         {"start 10", "stop", "ran 0", "start 10", "stop", "ran 0"},
         false},
        {"ticks due while the gate is closed run once, with the time when it runs",
         "period 10; on; hold; clock 10; tick; clock 20; tick; release; clock 35; turn",
         {"start 10", "hold", "release", "turn", "ran 35"},
         true},
        {"switching off drops a kept tick",
         "period 10; on; hold; tick; off; release; turn",
         {"start 10", "hold", "stop", "release", "turn"},
         false},
        {"a one-shot tick kept back runs once after the gate opens",
         "period 10; periodic 0; on; hold; tick; tick; release; turn; tick",
         {"start 10", "hold", "release", "turn", "stop", "ran 0"},
         false},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerScript script;
        GatedMillisecondTimer timer(script.runSoon(), script.makeNative(), script.clock());
        // The handler gets milliseconds since switch-on. A kept tick is timed when it runs: due at
        // 10 and 20, run at 35, it reports 35.
        timer.onTick([&](std::int32_t milliseconds) {
            script.log.push_back(script.ran("ran " + std::to_string(milliseconds)));
        });
        script.run(c.steps, [&](const std::string& op, std::int32_t value) {
            if (op == "period") {
                timer.setPeriod(value);
            } else if (op == "precise") {
                // Any nonzero value means precise; "precise 1" asks for a precise native timer.
                timer.setPrecise(value);
            } else if (op == "periodic") {
                // With "periodic 0" a tick logs "stop" before the handler runs, and the timer
                // reports off afterwards.
                timer.setPeriodic(value);
            } else {
                ASSERT_TRUE(op == "on" || op == "off") << op;
                timer.setEnabled(op == "on");
            }
        });
        EXPECT_EQ(script.log, c.log);
        EXPECT_EQ(timer.enabled(), c.onAfter);
    }
}

TEST(GatedTimer, ATimerReleasedInItsHandlerOrWhileItsTickWaitsIsNotCalledAgain) {
    TimerScript script;
    auto timer = std::make_unique<GatedTimer>(script.runSoon(), script.makeNative());
    timer->onTimer([&] {
        script.log.push_back("ran");
        // The timer is destroyed while its own handler is on the stack; the test expects the
        // pointer null and no further call.
        timer.reset(); // the handler ends the timer that called it
    });
    script.run("interval 10; on; tick", [&](const std::string& op, std::int32_t value) {
        // Any op other than "interval" switches the timer on.
        op == "interval" ? timer->setInterval(value) : timer->setEnabled(true);
    });
    EXPECT_EQ(timer, nullptr);

    // The second timer reuses the same script, so later ticks reach only it. Its switch-on with no
    // period set is logged as "start 1".
    auto waiting = std::make_unique<GatedMillisecondTimer>(script.runSoon(), script.makeNative(),
                                                           script.clock());
    waiting->onTick([&](std::int32_t) { script.log.push_back("ran after its end"); });
    waiting->setEnabled(true);
    script.run("hold; tick; release", [](const std::string&, std::int32_t) {});
    // The kept tick's retry is already queued here. The turn that follows runs it, and "ran after
    // its end" must never reach the log.
    waiting.reset();
    script.run("turn", [](const std::string&, std::int32_t) {});
    EXPECT_EQ(script.log,
              (std::vector<std::string>{"start 10", "ran", "start 1", "hold", "release", "turn"}));
}

} // namespace
} // namespace ticker
