/*
 * Downloads one address with libcurl's easy interface as a blocking GET. `fetch` sets libcurl up
 * once for the process, makes a fresh handle for each call and streams the body into a `Transfer`
 * through `keepBody`, which also holds the size limit. Afterwards the result code, the final HTTP
 * status and whether a connection was made go to `describeFailure`, which turns a failure into one
 * line for a person. Only `CURLE_OK` together with a 2xx status gives back the body.
 */
#include "platform/qt/curl_http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ticker {

namespace {

/// libcurl's global set-up, done once for the process; false when it failed.
bool curlReady() {
    // `call_once` runs the set-up exactly once even when several threads fetch at the same time. A
    // failed set-up is remembered and never tried again, so every later fetch fails at once.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// Shared between `fetch` and `keepBody` through CURLOPT_WRITEDATA. `tooLarge` tells
// `describeFailure` that the write callback, not the server, ended the transfer.
struct Transfer {
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;
};

/// Keeps the body as it arrives; stops the transfer (by taking nothing) as soon as the
/// body would grow past the limit, so an endless body is never held in memory.
std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Compares against the room left, so the sum is never computed and cannot overflow.
    // `body.size()` never exceeds the limit, so the subtraction never wraps. With a limit of 1000,
    // 950 bytes kept and a 100-byte chunk, 100 > 50 and the transfer stops. Returning fewer bytes
    // than given makes libcurl end with a write error.
    if (bytes > transfer.maxBodyBytes - transfer.body.size()) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

bool isSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

/// What went wrong, for a person: the kind of failure first, then libcurl's detail.
std::string describeFailure(CURLcode code, const Transfer& transfer, long status, bool connected,
                            long maxRedirects, const char* detail) {
    // `detail` is zeroed before the transfer, so an empty buffer means libcurl wrote nothing
    // there, and its generic text for `code` is used instead.
    const std::string more = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    // Checked before the switch because a limit hit in `keepBody` arrives as a write error, which
    // would otherwise fall to the default case.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return "the response is larger than " + std::to_string(transfer.maxBodyBytes) + " bytes";
    }
    switch (code) {
    // `CURLE_OK` arrives here when the final status is outside 200-299 but below 400, which
    // CURLOPT_FAILONERROR lets through.
    case CURLE_OK:
    case CURLE_HTTP_RETURNED_ERROR:
        return "the server answered with HTTP status " + std::to_string(status);
    case CURLE_OPERATION_TIMEDOUT:
        return (connected ? "timed out waiting for the server: " : "timed out connecting: ") + more;
    case CURLE_COULDNT_CONNECT:
        return "could not connect (refused or unreachable): " + more;
    case CURLE_COULDNT_RESOLVE_HOST:
        return "unknown host: " + more;
    case CURLE_PARTIAL_FILE:
        return "the server closed the connection before the whole body came: " + more;
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects (more than " + std::to_string(maxRedirects) + ")";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "only http and https addresses are fetched: " + more;
    case CURLE_URL_MALFORMAT:
        return "not a valid address: " + more;
    default:
        return more;
    }
}

} // namespace

CurlHttpFetch::CurlHttpFetch(std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds totalTimeout, std::size_t maxBodyBytes)
    : connectTimeout_(connectTimeout), totalTimeout_(totalTimeout), maxBodyBytes_(maxBodyBytes) {}

FetchResult CurlHttpFetch::fetch(const std::string& url) {
    FetchResult result;
    if (!curlReady()) {
        result.error = "the HTTP library could not be started";
        return result;
    }
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.error = "the HTTP library could not be started";
        return result;
    }

    Transfer transfer;
    transfer.maxBodyBytes = maxBodyBytes_;
    char detail[CURL_ERROR_SIZE] = {};
    CURL* const e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
    // Time-outs must not raise SIGALRM in a program with a user interface.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout_.count()));
    curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // A body announced as too large is refused before it is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes_));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (code == CURLE_OK && isSuccessStatus(status)) {
        result.ok = true;
        result.body = std::move(transfer.body);
        return result;
    }
    result.error = describeFailure(code, transfer, status, connectTime > 0, kMaxRedirects, detail);
    return result;
}

} // namespace ticker
