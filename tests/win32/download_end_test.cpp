// A download ended at every stage, by its time-out and by the program's end, many times in a
// row: each WinHTTP handle is used and closed by its worker alone, a worker still inside
// WinHTTP ends by itself, the process's end waits a bounded time for it, and the process ends
// cleanly every time. Each run is a process of its own (this executable started again), which
// says what it saw before it ends as the program ends. The name's look-up is held by a name
// server that never answers, under tests/win32/with-stalled-name-server.
#include "platform/win32/win32_app_services.h"
#include "platform/win32/win32_http_fetch.h"
#include "tests/support/child_task.h"
#include "tests/support/local_servers.h"
#include "tests/win32/win32_test_support.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ticker {
namespace {

using namespace std::chrono_literals;

/// A name server on port 53 of the address the wrapper gives (TICKER_TEST_NAME_SERVER) that
/// notes each query and answers none: a look-up sent to it stalls.
class SilentNameServer {
  public:
    SilentNameServer() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        const char* address = std::getenv("TICKER_TEST_NAME_SERVER");
        if (address == nullptr) {
            return;
        }
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = ::htons(53);
        ::inet_pton(AF_INET, address, &local.sin_addr);
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::closesocket(socket_);
            socket_ = INVALID_SOCKET;
            return;
        }
        listener_ = std::thread([this] {
            char query[512];
            while (::recv(socket_, query, sizeof query, 0) > 0) {
                ++queries;
            }
        });
    }
    ~SilentNameServer() {
        if (socket_ != INVALID_SOCKET) {
            ::closesocket(socket_);
        }
        if (listener_.joinable()) {
            listener_.detach(); // the process ends as the program does, without destructors
        }
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool listening() const { return socket_ != INVALID_SOCKET; }
    std::atomic<int> queries{0};

  private:
    SOCKET socket_ = INVALID_SOCKET;
    std::thread listener_;
};

/// Where a download is held, and how a run sees that it is held there.
struct Stage {
    const char* name;
    /// The feed's address, given the servers.
    std::function<std::string(test::LocalHttpServer&, test::FullListener&)> address;
    /// True once the worker is held at the stage.
    std::function<bool(test::LocalHttpServer&, SilentNameServer&)> reached;
    /// How a time-out at this stage reads.
    const char* timeOut;
};

const Stage kStages[] = {
    {"look-up",
     [](test::LocalHttpServer& server, test::FullListener&) {
         return "http://news.stalled-lookup.test:" + std::to_string(server.port()) + "/feed";
     },
     [](test::LocalHttpServer&, SilentNameServer& names) { return names.queries > 0; },
     "timed out connecting"},
    {"connect",
     [](test::LocalHttpServer&, test::FullListener& full) {
         return "http://127.0.0.1:" + std::to_string(full.port()) + "/feed";
     },
     [](test::LocalHttpServer&, SilentNameServer&) { return true; }, "timed out connecting"},
    {"headers",
     [](test::LocalHttpServer& server, test::FullListener&) { return server.url("/silent"); },
     [](test::LocalHttpServer& server, SilentNameServer&) { return !server.requests().empty(); },
     "timed out waiting for the server"},
    {"body", [](test::LocalHttpServer& server, test::FullListener&) { return server.url("/drip"); },
     [](test::LocalHttpServer& server, SilentNameServer&) { return server.bodyBytesSent() > 0; },
     "timed out waiting for the server"},
};

const Stage& stageNamed(const std::string& name) {
    for (const Stage& stage : kStages) {
        if (name == stage.name) {
            return stage;
        }
    }
    std::fprintf(stderr, "no stage is named %s\n", name.c_str());
    std::exit(2);
}

/// Downloads that a run starts in a row.
constexpr int kDownloadsPerRun = 3;

/// What the run of `stage` and `how` saw, on its standard output, then the program's end:
/// "held" once the worker was held at the stage, then for a time-out each download's failure.
void endDownloads(const std::string& argument) {
    const std::string::size_type colon = argument.find(':');
    const Stage& stage = stageNamed(argument.substr(0, colon));
    const bool byTimeOut = argument.substr(colon + 1) == "time-out";
    SilentNameServer names;
    test::LocalHttpServer server;
    test::FullListener full;
    server.serve("/silent", {.silent = true});
    server.serve("/drip", {.body = std::string(100000, 'd'), .dripBytes = 10, .dripPause = 20ms});
    if (std::string(stage.name) == "look-up" && !names.listening()) {
        std::puts("no name server to stall the look-up: run under "
                  "tests/win32/with-stalled-name-server");
        std::fflush(stdout);
        std::exit(3);
    }
    Win32AppServices services;
    const std::string url = stage.address(server, full);
    if (byTimeOut) {
        // Each download gives up while its worker is still inside WinHTTP at the stage; the
        // next one starts at once.
        for (int i = 0; i < kDownloadsPerRun; ++i) {
            const FetchResult result = Win32HttpFetch(300ms, 600ms).fetch(url);
            std::printf("%s\n", result.ok ? "ok" : result.error.c_str());
        }
        std::printf("held: %s\n", stage.reached(server, names) ? "yes" : "no");
        std::fflush(stdout);
        services.endProcess();
    }
    // The program ends from inside the download's wait, as at the desktop's log-off, once
    // the worker is held at the stage.
    static std::function<void()> endWhenHeld;
    endWhenHeld = [&] {
        if (stage.reached(server, names)) {
            std::printf("held: yes\n");
            std::fflush(stdout);
            services.endProcess();
        }
    };
    ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { endWhenHeld(); });
    const FetchResult result = Win32HttpFetch(5s, 15s).fetch(url);
    std::printf("the download ended before the program: %s\n",
                result.ok ? "ok" : result.error.c_str());
    std::fflush(stdout);
    std::exit(4);
}

const bool kRegistered = test::registerChildTask("end-downloads", endDownloads);

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Win32DownloadEnds, AtEveryStageByTimeOutAndByTheProgramsEndTheProcessEndsCleanly) {
    constexpr int kRuns = 3;
    for (const Stage& stage : kStages) {
        for (const char* how : {"time-out", "end"}) {
            for (int run = 0; run < kRuns; ++run) {
                SCOPED_TRACE(std::string(stage.name) + " by " + how + ", run " +
                             std::to_string(run + 1));
                const test::ChildRun child = test::runThisExecutable(
                    {"--ticker-child=end-downloads", std::string(stage.name) + ":" + how});
                EXPECT_EQ(child.exitCode, 0u) << child.output;
                EXPECT_NE(child.output.find("held: yes"), std::string::npos) << child.output;
                if (std::string(how) == "time-out") {
                    EXPECT_EQ(occurrences(child.output, stage.timeOut), kDownloadsPerRun)
                        << child.output;
                }
            }
        }
    }
}

} // namespace
} // namespace ticker
