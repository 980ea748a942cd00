#include "platform/handler_gate.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ticker {
namespace {

/// The platform's event loop as far as the gate sees it: tasks to run soon, run when the
/// test lets the loop turn.
struct EventLoop {
    RunSoon runSoon() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    /// Runs every task, those that tasks post included.
    void turn() {
        while (!tasks.empty()) {
            const std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    std::deque<std::function<void()>> tasks;
};

/// A timer or socket as the platform makes them: `fire` is its event; the handler runs
/// with the gate closed, or waits for it.
class Caller : public GatedCaller {
  public:
    Caller(EventLoop& loop, std::vector<std::string>& log, std::string name)
        : GatedCaller(loop.runSoon()), log_(log), name_(std::move(name)) {}

    void fire() {
        if (mayCall()) {
            call();
        }
    }
    /// The timer is stopped: what it kept is dropped.
    void stop() { dropKeptCall(); }
    bool keeps() const { return hasKeptCall(); }

    /// Runs inside the handler, the gate closed.
    std::function<void()> handler;

  private:
    void retryKeptCall() override { fire(); }
    void call() {
        const HandlerGate::Hold hold;
        log_.push_back(name_);
        if (handler) {
            handler();
        }
    }

    std::vector<std::string>& log_;
    std::string name_;
};

class HandlerGateTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(HandlerGate::isOpen()) << "a test left it closed"; }

    EventLoop loop;
    std::vector<std::string> log;
};

TEST_F(HandlerGateTest, CallsWhileTheGateIsOpenRunAtOnce) {
    Caller timer(loop, log, "timer");
    timer.fire();
    timer.fire();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "timer"}));
    EXPECT_TRUE(loop.tasks.empty());
}

TEST_F(HandlerGateTest, CallsDueWhileClosedAreKeptOnceAndRunAfterTheLastHoldEnds) {
    Caller timer(loop, log, "timer");
    Caller socket(loop, log, "socket");
    {
        const HandlerGate::Hold outer;
        {
            const HandlerGate::Hold inner; // a message box inside a download, say
            timer.fire();
            socket.fire();
            timer.fire();
        }
        EXPECT_FALSE(HandlerGate::isOpen());
        loop.turn();
        timer.fire();
        EXPECT_TRUE(log.empty()) << "nothing runs before the outer hold ends";
    }
    EXPECT_TRUE(HandlerGate::isOpen());
    EXPECT_TRUE(log.empty()) << "kept calls run from the event loop, not from the opening";
    loop.turn();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "socket"}));
    loop.turn();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(HandlerGateTest, AHandlerNeverRunsInsideAnother) {
    Caller download(loop, log, "download");
    Caller timer(loop, log, "timer");
    std::vector<std::string> seenInside;
    download.handler = [&] {
        // The download waits: the event loop turns and the timer falls due.
        timer.fire();
        loop.turn();
        seenInside = log;
    };
    download.fire();
    EXPECT_EQ(seenInside, (std::vector<std::string>{"download"}));
    loop.turn();
    EXPECT_EQ(log, (std::vector<std::string>{"download", "timer"}));
}

TEST_F(HandlerGateTest, AKeptCallThatFindsTheGateClosedAgainWaitsForTheNextOpening) {
    Caller timer(loop, log, "timer");
    {
        const HandlerGate::Hold hold;
        timer.fire();
    }
    // Before the event loop offers the kept tick, another handler closes the gate and lets
    // the loop turn (a message box).
    {
        const HandlerGate::Hold box;
        loop.turn();
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(timer.keeps());
    }
    loop.turn();
    EXPECT_EQ(log, (std::vector<std::string>{"timer"}));
    EXPECT_FALSE(timer.keeps());
}

TEST_F(HandlerGateTest, ADroppedCallDoesNotRun) {
    Caller timer(loop, log, "timer");
    {
        const HandlerGate::Hold hold;
        timer.fire();
        timer.stop();
    }
    loop.turn();
    EXPECT_TRUE(log.empty());

    // Dropped after the gate opened, before the event loop offered it.
    {
        const HandlerGate::Hold hold;
        timer.fire();
    }
    timer.stop();
    loop.turn();
    EXPECT_TRUE(log.empty());
}

TEST_F(HandlerGateTest, ACallerGoneBeforeItsTurnIsForgotten) {
    auto gone = std::make_unique<Caller>(loop, log, "gone");
    auto waitingWhileGoing = std::make_unique<Caller>(loop, log, "going");
    Caller stays(loop, log, "stays");
    {
        const HandlerGate::Hold hold;
        gone->fire();
        waitingWhileGoing->fire();
        stays.fire();
        gone.reset(); // before the gate opens
    }
    waitingWhileGoing.reset(); // after its retry was posted
    loop.turn();
    EXPECT_EQ(log, (std::vector<std::string>{"stays"}));
}

} // namespace
} // namespace ticker
