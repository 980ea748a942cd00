// The part of the Daytime socket that every platform shares: the bytes received, kept until
// read, and their announcement through the handler gate, on a connection the test feeds.
#include "platform/gated_tcp_socket.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

/// A socket whose system side is a string the test fills.
class FedSocket final : public GatedTcpSocket {
  public:
    explicit FedSocket(RunSoon runSoon) : GatedTcpSocket(std::move(runSoon)) {}
    void close() override {
        system.clear();
        forgetReceived();
    }
    void connect() override { close(); }
    /// Bytes come in; with `event`, the system says so.
    void receive(const std::string& bytes, bool event) {
        system += bytes;
        if (event) {
            dataArrived();
        }
    }
    std::string system;

  private:
    void takeArrivedData() override {
        keepReceived(system.data(), system.size());
        system.clear();
    }
};

TEST(GatedTcpSocket, KeepsWhatArrivedUntilReadAndAnnouncesItThroughTheGate) {
    struct Case {
        const char* name;
        /// "arrive BYTES" (with the system's event), "receive BYTES" (without), "read",
        /// "close", "hold", "release" (another handler runs, and ends) and "turn" (the event
        /// loop runs what waits).
        const char* steps;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"an arrival is announced with the bytes waiting",
         "arrive abc; read",
         {"announced 3", "read abc"}},
        {"bytes after an announcement are announced anew, with all that is unread",
         "arrive ab; arrive c; read; read",
         {"announced 2", "announced 3", "read abc", "read "}},
        {"arrivals while the gate is closed are announced once after it opens, all together",
         "hold; arrive ab; arrive cde; turn; release; turn; read",
         {"hold", "turn", "release", "turn", "announced 5", "read abcde"}},
        {"the announcement takes in what came since the event",
         "hold; arrive ab; release; receive c; turn",
         {"hold", "release", "turn", "announced 3"}},
        {"data read before the kept announcement raises no event",
         "hold; arrive ab; read; release; turn",
         {"hold", "read ab", "release", "turn"}},
        {"a close drops the data and the kept announcement",
         "hold; arrive ab; close; release; turn; read",
         {"hold", "release", "turn", "read "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<std::function<void()>> tasks;
        std::vector<std::unique_ptr<HandlerGate::Hold>> holds;
        std::vector<std::string> log;
        FedSocket socket([&](std::function<void()> task) { tasks.push_back(std::move(task)); });
        socket.onDataArrival([&](std::int32_t bytesTotal) {
            log.push_back(HandlerGate::isOpen() ? "announced with the gate open"
                                                : "announced " + std::to_string(bytesTotal));
        });
        std::istringstream in(c.steps);
        std::string step;
        while (std::getline(in, step, ';')) {
            std::istringstream words(step);
            std::string op;
            std::string bytes;
            words >> op >> bytes;
            if (op == "arrive" || op == "receive") {
                socket.receive(bytes, op == "arrive");
            } else if (op == "read") {
                log.push_back("read " + socket.getData());
            } else if (op == "close") {
                socket.close();
            } else if (op == "hold") {
                log.push_back(op);
                holds.push_back(std::make_unique<HandlerGate::Hold>());
            } else if (op == "release") {
                log.push_back(op);
                holds.pop_back();
            } else {
                ASSERT_EQ(op, "turn");
                log.push_back(op);
                while (!tasks.empty()) {
                    const std::function<void()> task = std::move(tasks.front());
                    tasks.pop_front();
                    task();
                }
            }
        }
        holds.clear();
        EXPECT_EQ(log, c.log);
    }
}

} // namespace
} // namespace ticker
