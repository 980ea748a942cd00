#pragma once

#include <string>

namespace ticker {

/// The outcome of one blocking HTTP GET.
struct FetchResult {
    bool ok = false;
    /// The whole response body, byte for byte (only when ok).
    std::string body;
    /// What went wrong, for a person to read (only when not ok).
    std::string error;
};

/// Fetches a URL synchronously: returns once the whole body has arrived or the
/// transfer has given up. A non-2xx status, a time-out, a refused connection or a
/// body over the size limit is a failure. Every platform keeps the same rules (the limits,
/// the addresses fetched, the redirects followed, the failures' texts: `http_rules.h`), and
/// the program's timer and socket handlers wait behind the `HandlerGate` until it returns.
class HttpFetch {
  public:
    virtual ~HttpFetch() = default;
    HttpFetch() = default;
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    virtual FetchResult fetch(const std::string& url) = 0;
};

} // namespace ticker
