#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rules of the feed download that every platform's `HttpFetch` keeps: its limits, which
// addresses it fetches and which redirects it follows, and the texts of its failures, each
// made from its facts, so that one cause reads the same on every platform.
namespace ticker::http {

/// Per connection: from the start of a request until it has gone out (the name's look-up and
/// a secure handshake included).
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
/// The whole download, redirects included.
inline constexpr std::chrono::milliseconds kTotalTimeout{15000};
/// The largest body taken; one announced as larger, or growing past it, is a failure.
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
/// Redirects followed in one download; the next one is a failure.
inline constexpr int kMaxRedirects = 10;
/// The User-Agent of every request.
inline constexpr const char* kUserAgent = "VornicDesktopTicker/1.0";

/// The limits of one download.
struct Limits {
    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    std::chrono::milliseconds totalTimeout = kTotalTimeout;
    std::size_t maxBodyBytes = kMaxBodyBytes;
};

/// 301, 302, 303, 307 and 308: the answer names the address to ask instead.
bool isRedirectStatus(int status);
/// 200-299: the only final statuses that are a success.
bool isSuccessStatus(int status);

/// The scheme `address` begins with, in lower case ("http"); empty when it names none.
std::string schemeOf(std::string_view address);

/// What the platform's address parser made of an address.
struct AddressReading {
    /// Empty when the parser took the address; otherwise what it found wrong, in its words.
    std::string unreadable;
    /// In lower case.
    std::string scheme;
    /// The server named; empty when none is.
    std::string host;
};

/// What is wrong with the address a fetch was given, before anything is sent; nothing when it
/// may be fetched. In this order: an empty address; a scheme (as `given` begins) other than
/// http and https; an address the parser could not read; no server named.
std::optional<std::string> addressProblem(const std::string& given, const AddressReading& reading);

/// Whether a redirect is followed: the failure that ends the fetch instead, or nothing. The
/// redirect from `from` to `location` (as the server sent it), which the platform resolved
/// into `target`, comes after `followed` redirects of this fetch. Past `kMaxRedirects` it is
/// "too many redirects"; otherwise only a readable http or https address naming a server is
/// followed.
std::optional<std::string> redirectProblem(int followed, const std::string& from,
                                           const std::string& location,
                                           const AddressReading& target);

// The texts of the failures, for a person to read.

/// A failure at a server (its "host:port"), with what the platform said of it in brackets
/// when it said anything.
enum class ServerFailure {
    /// The server refused the connection, or could not be reached.
    Refused,
    /// No connection could be set up for another reason.
    NoConnection,
    TimedOutConnecting,
    TimedOutWaiting,
    /// The server closed the connection before the status line.
    ClosedWithoutAnswer,
    NotHttp,
    SecureConnection,
    /// Anything else.
    Other,
};
std::string serverFailure(ServerFailure failure, const std::string& server,
                          const std::string& detail = {});

/// No connection came about within the connect time-out (or the total one, whichever fell
/// due first).
std::string connectTimedOut(const std::string& server, std::chrono::milliseconds limit);
/// Connected, but the whole answer did not come within the total time-out.
std::string answerTimedOut(std::chrono::milliseconds limit, std::size_t bodyBytesReceived);
/// The server's name could not be looked up.
std::string unknownHost(const std::string& host);
/// The connection ended before the body did; `announced` is the length the server gave.
std::string closedBeforeWholeBody(std::size_t received, std::optional<std::uint64_t> announced);
/// A final status outside 200-299; 0 for an answer without one.
std::string statusFailure(int status);
std::string tooLarge(std::size_t maxBodyBytes);
std::string tooManyRedirects();
/// An address the parser could not read; `detail` is what it found wrong.
std::string unreadableAddress(const std::string& address, const std::string& detail);
/// The platform could not set the download up (no thread, no session); `detail` says what.
std::string couldNotStart(const std::string& detail);

// The user's proxy: the download goes through the one the system names for its address (each
// platform says where it reads it). The proxy's own failures name the proxy, not the server.

/// The proxy's "host:port" in the failures below; when the platform does not say which proxy it
/// took, "the system's proxy".
std::string proxyName(const std::string& proxy);
/// The proxy could not be reached, or failed otherwise before the server's answer, as
/// `failure` says; `detail` is what the platform said of it.
std::string proxyFailure(ServerFailure failure, const std::string& proxy,
                         const std::string& detail = {});
/// The proxy answered 407: it wants a password, which the ticker never has.
std::string proxyWantsPassword(const std::string& proxy);

} // namespace ticker::http
