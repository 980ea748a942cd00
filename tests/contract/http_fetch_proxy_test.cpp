// The download through the user's proxy, on each platform where its user sets it, against
// real proxies on the loopback (tinyproxy, started by tests/contract/with-proxies): a feed on
// a host that only the proxy can reach, the host the user lets go direct, a proxy that asks
// for a password, one that is not there; and the Daytime query, which never goes through it.
#include "platform/http_rules.h"
#include "schedule/daytime.h"
#include "schedule/schedule.h"
#include "tests/contract/service_factories.h"
#include "tests/support/local_servers.h"
#include "tests/support/test_ticker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

/// The proxies tests/contract/with-proxies started.
struct Proxies {
    std::string open;
    std::string password;
    /// A name that only the open proxy knows.
    std::string onlyHost;
    /// A name of 127.0.0.1 that is not loopback to the eye: a proxy would be asked for it.
    std::string directHost;
};

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

class HttpFetchThroughUserProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        proxies = {environmentValue("TICKER_TEST_PROXY"),
                   environmentValue("TICKER_TEST_PASSWORD_PROXY"),
                   environmentValue("TICKER_TEST_PROXY_ONLY_HOST"),
                   environmentValue("TICKER_TEST_DIRECT_HOST")};
        ASSERT_FALSE(proxies.open.empty() || proxies.password.empty() || proxies.onlyHost.empty() ||
                     proxies.directHost.empty())
            << "no proxies: run through tests/contract/with-proxies, which starts them with "
               "tinyproxy (Debian package tinyproxy-bin)";
        server.serve("/news/rss.php", {.body = "<rss>through the proxy</rss>"});
    }

    /// The feed's address on the host that only the open proxy knows.
    std::string onlyThroughProxy() const {
        return "http://" + proxies.onlyHost + ":" + std::to_string(server.port()) + "/news/rss.php";
    }

    Proxies proxies;
    LocalHttpServer server;
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

TEST_F(HttpFetchThroughUserProxy, TheFeedComesThroughTheProxyTheUserSetButNotToThisMachine) {
    const auto proxy = setUserProxy(proxies.open);
    const FetchResult result = makeHttpFetch()->fetch(onlyThroughProxy());
    ASSERT_TRUE(result.ok) << platformName() << ": " << result.error;
    EXPECT_EQ(result.body, "<rss>through the proxy</rss>");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto via = requests[0].headers.find("via");
    ASSERT_NE(via, requests[0].headers.end()) << "the request came through the proxy";
    EXPECT_NE(via->second.find("tinyproxy"), std::string::npos) << via->second;
    EXPECT_EQ(requests[0].headers.at("user-agent"), "VornicDesktopTicker/1.0");

    // This machine's own address never goes through the proxy.
    ASSERT_TRUE(makeHttpFetch()->fetch(server.url("/news/rss.php")).ok);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].headers.count("via"), 0u) << platformName();
}

TEST_F(HttpFetchThroughUserProxy, EachFailureOfTheProxyEndsTheDownloadNamingIt) {
    struct Case {
        const char* name;
        std::string proxy;
        std::string bypass;
        std::string error;
    };
    const std::string refused = "127.0.0.1:" + std::to_string(refusedPort());
    const Case cases[] = {
        {"the host the user lets go direct, unknown without the proxy", proxies.open,
         proxies.onlyHost, http::unknownHost(proxies.onlyHost)},
        {"a proxy that asks for a password", proxies.password, "",
         http::proxyWantsPassword(proxies.password)},
        {"a proxy that is not there", refused, "",
         http::proxyFailure(http::ServerFailure::Refused, refused)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto proxy = setUserProxy(c.proxy, c.bypass);
        const FetchResult result = makeHttpFetch(2s, 5s)->fetch(onlyThroughProxy());
        EXPECT_FALSE(result.ok) << platformName();
        EXPECT_TRUE(result.body.empty());
        EXPECT_TRUE(startsWith(result.error, c.error)) << platformName() << ": " << result.error;
    }
    EXPECT_TRUE(server.requests().empty()) << "nothing reached the feed's server";
}

TEST_F(HttpFetchThroughUserProxy, TheDaytimeQueryGoesStraightToTheTimeServer) {
    // The open proxy tunnels to port 443 only: a query sent through it would never arrive.
    const auto proxy = setUserProxy(proxies.open);
    const std::string line = daytimeLine(2026, 12, 24, 18, 30, 15);
    LocalDaytimeServer daytime({.packets = {line}});
    const std::unique_ptr<TcpSocket> socket = makeTcpSocket();
    const std::unique_ptr<TimerFactory> timers = makeTimerFactory();
    Schedule schedule(*socket, *timers, proxies.directHost, daytime.port(),
                      Schedule::Hooks{[] {}, [] { return true; }});
    socket->onDataArrival([&](std::int32_t n) { schedule.WinsockTime_DataArrival(n); });
    schedule.SyncServerTime();
    EXPECT_TRUE(runEventsUntil([&] { return schedule.LatestServerTime() != 0.0; }, 5s))
        << platformName() << ": no answer from the time server";
    EXPECT_EQ(daytime.accepted(), 1);
}

} // namespace
} // namespace ticker::test
