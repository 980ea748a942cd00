#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace ticker {

/// The platform's way to run `task` soon from its event loop, after the event it is handling
/// now; never from inside the call itself.
using RunSoon = std::function<void(std::function<void()> task)>;

/// The program's handlers run one at a time: a timer's tick or a socket's data arrival that
/// falls due while another handler runs, while a modal message box waits for the user or
/// while a download waits for the server is kept, and runs once soon after the gate opens
/// again (several calls that fell due meanwhile count as one). The gate belongs to the
/// user-interface thread; nothing here is for other threads.
class HandlerGate {
  public:
    /// Closes the gate for as long as it lives. Holds nest: the gate opens when the last
    /// one ends.
    class Hold {
      public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    static bool isOpen();

  private:
    static void close();
    static void open();
};

/// Something that calls one of the program's handlers (a timer, a socket): it asks the gate
/// first. A call it may not make now is kept, and offered again through `retryKeptCall`
/// from the event loop soon after the gate opens.
class GatedCaller {
  public:
    explicit GatedCaller(RunSoon runSoon);
    virtual ~GatedCaller();
    GatedCaller(const GatedCaller&) = delete;
    GatedCaller& operator=(const GatedCaller&) = delete;

  protected:
    /// True when the handler may be called now. Otherwise the call is kept for when the gate
    /// opens, and false.
    bool mayCall();
    /// Forgets a kept call (say, the timer was stopped or started over).
    void dropKeptCall() { kept_ = false; }
    bool hasKeptCall() const { return kept_; }
    /// The kept call, offered again after the gate opened: makes it if it is still wanted,
    /// asking `mayCall` again (the gate may have closed once more in between).
    virtual void retryKeptCall() = 0;

  private:
    friend class HandlerGate;
    /// The gate has opened: the kept call is offered again soon.
    void gateOpened();

    RunSoon runSoon_;
    bool kept_ = false;
    /// Shared with the retries on their way: they do nothing once this caller is gone.
    std::shared_ptr<GatedCaller*> self_;
};

/// Runs one of the program's handlers with the gate closed, as a gated caller does once
/// `mayCall` said yes. A copy of the handler runs: it may release or replace what holds it.
template <typename Handler, typename... Args> void runGated(const Handler& handler, Args... args) {
    const Handler call = handler;
    const HandlerGate::Hold hold;
    call(args...);
}

/// A report to one of the program's handlers (say, that the desktop changed): made at once when
/// no handler runs, else once the gate opens, the reports made meanwhile counting as one.
class GatedReport final : private GatedCaller {
  public:
    GatedReport(RunSoon runSoon, std::function<void()> handler)
        : GatedCaller(std::move(runSoon)), handler_(std::move(handler)) {}

    void report() {
        if (mayCall()) {
            runGated(handler_);
        }
    }

  private:
    void retryKeptCall() override { report(); }

    std::function<void()> handler_;
};

} // namespace ticker
