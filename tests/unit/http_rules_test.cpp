// The download's rules that every platform's download keeps: which addresses it fetches,
// which redirects it follows, and how its failures read.
#include "platform/http_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ticker {
namespace {

using namespace std::chrono_literals;
using http::AddressReading;

// isSuccessStatus holds exactly on the 200 to 299 band, and isRedirectStatus holds only on 301,
// 302, 303, 307 and 308. So 300, 304 and 305 are neither, and such an answer is a plain failure
// that is never followed.
TEST(HttpRules, OnlyAFinalStatusOf200To299IsASuccessAndFiveStatusesRedirect) {
    struct Case {
        int status;
        bool success;
        bool redirect;
    };
    // The rows sit on each edge of the success band (199/200 and 299/300), so an off-by-one in
    // either bound fails a row; 0 is the status of an answer that has none.
    const Case cases[] = {
        {0, false, false},  {199, false, false}, {200, true, false},  {204, true, false},
        {299, true, false}, {300, false, false}, {301, false, true},  {302, false, true},
        {303, false, true}, {304, false, false}, {305, false, false}, {307, false, true},
        {308, false, true}, {404, false, false}, {500, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::isSuccessStatus(c.status), c.success) << c.status;
        EXPECT_EQ(http::isRedirectStatus(c.status), c.redirect) << c.status;
    }
}

// schemeOf lower-cases the scheme and allows a '+' inside it. It gives an empty string when the
// address starts with anything but a letter, when nothing comes before '://', or when no '://'
// follows, as with 'http' alone or 'no address'.
TEST(HttpRules, TheSchemeIsReadFromTheAddressAsItBegins) {
    struct Case {
        const char* address;
        const char* scheme;
    };
    const Case cases[] = {
        {"http://news.example/", "http"},
        {"HtTpS://news.example/", "https"},
        {"svn+ssh://host/", "svn+ssh"},
        {"no address", ""},
        {"1http://host/", ""},
        {" http://host/", ""},
        {"://host/", ""},
        {"http", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::schemeOf(c.address), c.scheme) << c.address;
    }
}

TEST(HttpRules, AnAddressIsFetchedWhenItIsHttpOrHttpsReadableAndNamesAServer) {
    struct Case {
        const char* name;
        std::string given;
        AddressReading reading;
        std::optional<std::string> problem;
    };
    // The empty case passes a default reading, so the empty check rests on the text alone.
    const Case cases[] = {
        {"http", "http://news.example/news/rss.php", {"", "http", "news.example"}, std::nullopt},
        {"https in capitals", "HTTPS://news.example/", {"", "https", "news.example"}, std::nullopt},
        {"empty", "", {}, "not a valid address: it is empty"},
        {"a file",
         "file:///etc/hostname",
         {"", "file", ""},
         "only http and https addresses are fetched: file:///etc/hostname"},
        {"no scheme", "no address", {}, "only http and https addresses are fetched: no address"},
        {"another scheme the parser cannot read either",
         "ftp://[",
         {"bad bracket", "ftp", ""},
         "only http and https addresses are fetched: ftp://["},
        {"unreadable",
         "http://[::1",
         {"bad bracket", "http", ""},
         "not a valid address: http://[::1 (bad bracket)"},
        {"no server",
         "http://",
         {"", "http", ""},
         "not a valid address: no server named in http://"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::addressProblem(c.given, c.reading), c.problem) << c.name;
    }
}

// redirectProblem takes the number of redirects already followed, the current address, the
// Location text and the target's reading. The count is tested first, so with 10 already followed
// even another scheme reads as too many. An unreadable target or one naming no server gets the
// same refusal as a wrong scheme, quoting both addresses, unlike addressProblem.
TEST(HttpRules, TenRedirectsAreFollowedToHttpOrHttpsAddressesAndNoMore) {
    const AddressReading good{"", "https", "cdn.example"};
    const std::string refused =
        "only http and https addresses are fetched: http://news.example/ redirects to elsewhere";
    struct Case {
        const char* name;
        int followed;
        AddressReading target;
        std::optional<std::string> problem;
    };
    // 'the tenth' passes 9 because the count is of redirects followed before this one; 10 before
    // makes this the eleventh.
    const Case cases[] = {
        {"the first", 0, good, std::nullopt},
        {"the tenth", 9, good, std::nullopt},
        {"the eleventh", 10, good, "too many redirects (more than 10)"},
        {"the eleventh, to another scheme",
         10,
         {"", "ftp", "x"},
         "too many redirects (more than 10)"},
        {"to another scheme", 0, {"", "file", ""}, refused},
        {"to an unreadable address", 0, {"bad", "http", "x"}, refused},
        {"to an address naming no server", 0, {"", "http", ""}, refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::redirectProblem(c.followed, "http://news.example/", "elsewhere", c.target),
                  c.problem)
            << c.name;
    }
}

// Each helper builds one message from plain facts, so every platform's download reports alike. The
// cases show 5000 ms written as '5 s' while 300 ms stays in ms, and the platform's own word added
// in parentheses only when given. A missing body length drops 'of N', and a proxy's address is
// prefixed with 'the proxy', or reads 'the system's proxy' when the platform names none.
TEST(HttpRules, AFailureReadsTheSameOnEveryPlatformFromItsFacts) {
    using http::ServerFailure;
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"connect time-out in seconds", http::connectTimedOut("news.example:80", 5000ms),
         "timed out connecting: no connection to news.example:80 within 5 s"},
        {"connect time-out in milliseconds", http::connectTimedOut("127.0.0.1:8080", 300ms),
         "timed out connecting: no connection to 127.0.0.1:8080 within 300 ms"},
        {"answer time-out", http::answerTimedOut(15000ms, 12),
         "timed out waiting for the server: no whole answer within 15 s (12 bytes of the body "
         "received)"},
        {"refused, with the platform's word",
         http::serverFailure(ServerFailure::Refused, "127.0.0.1:9", "Connection refused"),
         "could not connect (refused or unreachable): 127.0.0.1:9 (Connection refused)"},
        {"not HTTP, without one", http::serverFailure(ServerFailure::NotHttp, "127.0.0.1:9"),
         "the server's answer is not HTTP: 127.0.0.1:9"},
        {"the body cut short of its length", http::closedBeforeWholeBody(1000, 5000),
         "the server closed the connection before the whole body came: 1000 of 5000 bytes"},
        {"the body cut short without a length", http::closedBeforeWholeBody(1000, std::nullopt),
         "the server closed the connection before the whole body came: 1000 bytes"},
        {"no status", http::statusFailure(0), "the server's answer has no HTTP status"},
        {"a status", http::statusFailure(404), "the server answered with HTTP status 404"},
        {"too large", http::tooLarge(1000), "the response is larger than 1000 bytes"},
        {"unknown host", http::unknownHost("news.invalid"), "unknown host: news.invalid"},
        {"a proxy that refused",
         http::proxyFailure(ServerFailure::Refused, "127.0.0.1:3128", "Connection refused"),
         "could not connect (refused or unreachable): the proxy 127.0.0.1:3128 (Connection "
         "refused)"},
        {"a proxy the platform did not name",
         http::proxyFailure(ServerFailure::ClosedWithoutAnswer, ""),
         "the server closed the connection without an answer: the system's proxy"},
        {"a proxy that wants a password", http::proxyWantsPassword("proxy.example:8080"),
         "the proxy proxy.example:8080 asks for a password (HTTP status 407), and the ticker "
         "has none"},
    };
    for (const Case& c : cases) {
        // The texts are built with the table, so this loop only compares them, naming the failing
        // row.
        EXPECT_EQ(c.text, c.expected) << c.name;
    }
}

} // namespace
} // namespace ticker
