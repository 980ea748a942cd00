#pragma once

#include "platform/http_fetch.h"

#include <chrono>
#include <cstddef>

namespace ticker {

/// The feed download over libcurl: a blocking GET that follows redirects (at most
/// `kMaxRedirects`, http and https only), treats any final status outside 200-299 as a
/// failure and gives up at the connect time-out, the total time-out or as soon as the
/// body grows past the size limit. The body comes back byte for byte.
class CurlHttpFetch : public HttpFetch {
  public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout{15000};
    static constexpr std::size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr long kMaxRedirects = 10;
    static constexpr const char* kUserAgent = "VornicDesktopTicker/1.0";

    explicit CurlHttpFetch(std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout,
                           std::chrono::milliseconds totalTimeout = kDefaultTotalTimeout,
                           std::size_t maxBodyBytes = kDefaultMaxBodyBytes);

    FetchResult fetch(const std::string& url) override;

  private:
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds totalTimeout_;
    std::size_t maxBodyBytes_;
};

} // namespace ticker
