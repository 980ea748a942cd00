/*
 * Checks addresses and redirects for the feed download, and builds each failure's text from the
 * facts a platform's fetcher passes in. Failure kinds map to fixed phrases through a table, and
 * each text function joins that phrase with the server, proxy, limit or byte count it was given.
 * addressProblem vets an address before anything is sent, and redirectProblem vets each redirect;
 * both return the failure's text or nothing. No state is kept: each result depends only on the
 * arguments.
 */
#include "platform/http_rules.h"

#include <iterator>

namespace ticker::http {

namespace {

// Pairs one failure kind with the phrase that opens its text.
struct ServerFailureText {
    ServerFailure failure;
    const char* text;
};

constexpr ServerFailureText kServerFailureTexts[] = {
    {ServerFailure::Refused, "could not connect (refused or unreachable)"},
    {ServerFailure::NoConnection, "could not connect"},
    {ServerFailure::TimedOutConnecting, "timed out connecting"},
    {ServerFailure::TimedOutWaiting, "timed out waiting for the server"},
    {ServerFailure::ClosedWithoutAnswer, "the server closed the connection without an answer"},
    {ServerFailure::NotHttp, "the server's answer is not HTTP"},
    {ServerFailure::SecureConnection, "the secure connection failed"},
    {ServerFailure::Other, "the download failed"},
};

// Scans the table in order; a kind the table lacks gets the last entry's phrase, the one for
// Other, so a text is always returned.
const char* textOf(ServerFailure failure) {
    for (const ServerFailureText& entry : kServerFailureTexts) {
        if (entry.failure == failure) {
            return entry.text;
        }
    }
    return kServerFailureTexts[std::size(kServerFailureTexts) - 1].text;
}

/// "5 s" for whole seconds, otherwise "300 ms".
std::string duration(std::chrono::milliseconds time) {
    // Whole seconds read as seconds: 5000 ms gives "5 s", but 1500 ms gives "1500 ms" rather than
    // a fraction.
    if (time.count() % 1000 == 0) {
        return std::to_string(time.count() / 1000) + " s";
    }
    return std::to_string(time.count()) + " ms";
}

bool isHttpOrHttps(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// Judges the parser's reading of the resolved target, not the raw Location text, so a location the
// platform resolved against the old address can still be followed.
bool isFollowed(const AddressReading& target) {
    return target.unreadable.empty() && isHttpOrHttps(target.scheme) && !target.host.empty();
}

std::string notFetched(const std::string& what) {
    return "only http and https addresses are fetched: " + what;
}

std::string notValid(const std::string& what) {
    return "not a valid address: " + what;
}

} // namespace

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

std::string schemeOf(std::string_view address) {
    std::string scheme;
    for (const char c : address) {
        if (c == ':') {
            return scheme;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && !scheme.empty())) {
            return {};
        }
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return {};
}

std::optional<std::string> addressProblem(const std::string& given, const AddressReading& reading) {
    if (given.empty()) {
        return notValid("it is empty");
    }
    // Judged on `given` itself, so a non-http address is reported as not fetched even when the
    // parser could not read it either.
    if (!isHttpOrHttps(schemeOf(given))) {
        return notFetched(given);
    }
    if (!reading.unreadable.empty()) {
        return unreadableAddress(given, reading.unreadable);
    }
    if (reading.host.empty()) {
        return notValid("no server named in " + given);
    }
    return std::nullopt;
}

std::optional<std::string> redirectProblem(int followed, const std::string& from,
                                           const std::string& location,
                                           const AddressReading& target) {
    // `followed` counts the redirects already taken: with kMaxRedirects at 10, the redirect
    // offered after 10 fails, so at most 10 are followed.
    if (followed >= kMaxRedirects) {
        return tooManyRedirects();
    }
    if (!isFollowed(target)) {
        return notFetched(from + " redirects to " + location);
    }
    return std::nullopt;
}

std::string serverFailure(ServerFailure failure, const std::string& server,
                          const std::string& detail) {
    // Refused at "host:443" with no detail gives "could not connect (refused or unreachable):
    // host:443"; a detail is added in brackets.
    std::string text = std::string(textOf(failure)) + ": " + server;
    if (!detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

std::string connectTimedOut(const std::string& server, std::chrono::milliseconds limit) {
    return std::string(textOf(ServerFailure::TimedOutConnecting)) + ": no connection to " + server +
           " within " + duration(limit);
}

std::string answerTimedOut(std::chrono::milliseconds limit, std::size_t bodyBytesReceived) {
    return std::string(textOf(ServerFailure::TimedOutWaiting)) + ": no whole answer within " +
           duration(limit) + " (" + std::to_string(bodyBytesReceived) +
           " bytes of the body received)";
}

std::string unknownHost(const std::string& host) {
    return "unknown host: " + host;
}

std::string closedBeforeWholeBody(std::size_t received, std::optional<std::uint64_t> announced) {
    std::string text =
        "the server closed the connection before the whole body came: " + std::to_string(received);
    // Without a length from the server the text ends "came: 100 bytes"; with 4096 announced,
    // "came: 100 of 4096 bytes".
    if (announced) {
        text += " of " + std::to_string(*announced);
    }
    return text + " bytes";
}

std::string statusFailure(int status) {
    // Status 0 marks an answer with no status at all, so it gets its own text instead of "HTTP
    // status 0".
    if (status == 0) {
        return "the server's answer has no HTTP status";
    }
    return "the server answered with HTTP status " + std::to_string(status);
}

std::string tooLarge(std::size_t maxBodyBytes) {
    return "the response is larger than " + std::to_string(maxBodyBytes) + " bytes";
}

std::string tooManyRedirects() {
    return "too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
}

std::string unreadableAddress(const std::string& address, const std::string& detail) {
    return notValid(address + " (" + detail + ")");
}

std::string couldNotStart(const std::string& detail) {
    return "the download could not start: " + detail;
}

std::string proxyName(const std::string& proxy) {
    // An empty name means the platform did not say which proxy it used.
    return proxy.empty() ? "the system's proxy" : "the proxy " + proxy;
}

std::string proxyFailure(ServerFailure failure, const std::string& proxy,
                         const std::string& detail) {
    return serverFailure(failure, proxyName(proxy), detail);
}

std::string proxyWantsPassword(const std::string& proxy) {
    return proxyName(proxy) + " asks for a password (HTTP status 407), and the ticker has none";
}

} // namespace ticker::http
