#pragma once

#include "platform/http_fetch.h"
#include "platform/http_rules.h"

#include <chrono>
#include <cstddef>
#include <memory>

class QNetworkAccessManager;

namespace ticker {

/// The feed download over Qt Network, under the download's rules (`platform/http_rules.h`):
/// a GET that follows redirects (at most `http::kMaxRedirects`, to http and https addresses
/// only), treats any final status outside 200-299 as a failure and gives up at the connect
/// time-out (per connection, name look-up and secure handshake included), at the total
/// time-out (redirects included) or as soon as the body would grow past the size limit; an
/// announced length over the limit is refused before the body is read. The body comes back
/// byte for byte (no compression is asked for).
///
/// Each request goes through the proxy that the system names for its address: on Linux the
/// one the desktop's environment names (`http_proxy`, `https_proxy`, `no_proxy`, as the
/// desktop's tools read them), or the desktop's own proxy settings. A proxy that refuses, or
/// asks for a password (the ticker has none), ends the download as a failure naming the proxy.
///
/// The call returns only when the download is over, as the program expects. Meanwhile a
/// local event loop keeps the windows painted and answers the window system (exposes, the
/// window manager's pings); the program's timer and socket handlers wait behind the
/// `HandlerGate`, and clicks, keys and close requests wait in Qt's queue. All of them run
/// right after the download, a close request included: it ends the program then. Runs on
/// the user-interface thread, under a `QCoreApplication`.
class QtHttpFetch : public HttpFetch {
  public:
    explicit QtHttpFetch(std::chrono::milliseconds connectTimeout = http::kConnectTimeout,
                         std::chrono::milliseconds totalTimeout = http::kTotalTimeout,
                         std::size_t maxBodyBytes = http::kMaxBodyBytes);
    ~QtHttpFetch() override;

    FetchResult fetch(const std::string& url) override;

  private:
    http::Limits limits_;
    /// Made on the first fetch.
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace ticker
