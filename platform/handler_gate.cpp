/*
 * Keeps a process-wide, nesting gate for handlers: Hold closes it for its lifetime, and callers
 * that find it closed join a waiting list. When the last closing is undone, each waiting caller
 * schedules its retry through runSoon instead of running it directly.
 */
#include "platform/handler_gate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ticker {

namespace {

// Closings not yet undone; the gate is open only at zero.
int closings = 0;
/// The callers that kept a call while the gate was closed, in the order they kept it.
std::vector<GatedCaller*> waiting;

} // namespace

HandlerGate::Hold::Hold() {
    HandlerGate::close();
}

HandlerGate::Hold::~Hold() {
    HandlerGate::open();
}

bool HandlerGate::isOpen() {
    return closings == 0;
}

void HandlerGate::close() {
    ++closings;
}

void HandlerGate::open() {
    if (--closings > 0) {
        return;
    }
    std::vector<GatedCaller*> ready;
    // The list is swapped out before the loop, so the loop walks a snapshot and the gate starts
    // again with an empty list.
    ready.swap(waiting);
    for (GatedCaller* caller : ready) {
        caller->gateOpened();
    }
}

GatedCaller::GatedCaller(RunSoon runSoon)
    : runSoon_(std::move(runSoon)), self_(std::make_shared<GatedCaller*>(this)) {}

GatedCaller::~GatedCaller() {
    // Removing itself keeps the waiting list free of pointers to destroyed callers.
    std::erase(waiting, this);
}

bool GatedCaller::mayCall() {
    if (!HandlerGate::isOpen()) {
        kept_ = true;
        if (std::find(waiting.begin(), waiting.end(), this) == waiting.end()) {
            waiting.push_back(this);
        }
        return false;
    }
    kept_ = false;
    return true;
}

void GatedCaller::gateOpened() {
    // The weak pointer skips a caller destroyed before the scheduled run; kept_ is checked again
    // because a later call made while the gate was open clears it.
    runSoon_([alive = std::weak_ptr<GatedCaller*>(self_)] {
        const std::shared_ptr<GatedCaller*> caller = alive.lock();
        if (caller && (*caller)->kept_) {
            (*caller)->retryKeptCall();
        }
    });
}

} // namespace ticker
