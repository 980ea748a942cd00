#pragma once

#include "platform/http_fetch.h"
#include "platform/http_rules.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace ticker {

/// The feed download over WinHTTP, under the download's rules (`platform/http_rules.h`): a
/// GET that follows redirects (at most `http::kMaxRedirects`, to http and https addresses
/// only), treats any final status outside 200-299 as a failure and gives up at the connect
/// time-out (per connection, name look-up and secure handshake included), at the total
/// time-out (redirects included) or as soon as the body would grow past the size limit; an
/// announced length over the limit is refused before the body is read, and a body shorter
/// than its announced length is a failure. The body comes back byte for byte
/// (Accept-Encoding: identity, nothing unpacked); no cookies are kept or sent.
///
/// Each request goes through the user's proxy: WinHTTP's automatic proxy where it has one
/// that follows the user's settings, otherwise the proxy the user's Internet settings name
/// for the address (`win32_proxy.h`). A proxy that refuses, or asks for a password (the ticker
/// has none), ends the download as a failure.
///
/// The call returns only when the download is over, as the program expects. The transfer
/// runs on a worker thread with WinHTTP's blocking calls; meanwhile the user-interface thread
/// waits in a message loop of its own that dispatches what is not input (painting, timers,
/// the services' messages, messages sent by other threads) and leaves the mouse and keyboard
/// messages, close requests (WM_CLOSE, WM_SYSCOMMAND) and a quit in the queue, where the
/// program's own loop finds them once the call has returned. The program's timer and socket
/// handlers wait behind the `HandlerGate`. The time-outs are kept by this thread: when one
/// falls due the call returns its failure at once, and the worker, still inside WinHTTP, ends
/// by itself (each WinHTTP handle is opened, used and closed by the worker alone, and
/// WinHTTP's own time-outs, set from what is left of the download's time, end its calls); its
/// result is dropped. Called on the user-interface thread.
class Win32HttpFetch : public HttpFetch {
  public:
    explicit Win32HttpFetch(std::chrono::milliseconds connectTimeout = http::kConnectTimeout,
                            std::chrono::milliseconds totalTimeout = http::kTotalTimeout,
                            std::size_t maxBodyBytes = http::kMaxBodyBytes);
    /// Waits a little (`kWorkerGrace`) for transfers given up on at a time-out to end: a
    /// process that ends while a worker is inside WinHTTP may crash on its way out.
    ~Win32HttpFetch() override;
    Win32HttpFetch(const Win32HttpFetch&) = delete;
    Win32HttpFetch& operator=(const Win32HttpFetch&) = delete;

    /// The longest the destructor, or the process's end, waits for the workers of abandoned
    /// transfers.
    static constexpr std::chrono::milliseconds kWorkerGrace{3000};

    /// Before the process ends: asks the download workers of the whole process to stop at
    /// their next step, and waits up to `longest` for those still inside WinHTTP to leave it.
    /// True when none is left. Downloads started afterwards stop at once.
    static bool endAllWorkers(std::chrono::milliseconds longest = kWorkerGrace);

    FetchResult fetch(const std::string& url) override;

    /// The address a redirect from `base` to `location` leads to (relative references
    /// resolved as a browser does); nothing when there is none.
    static std::optional<std::wstring> redirectTarget(const std::wstring& base,
                                                      const std::wstring& location);

  private:
    class Workers;
    std::shared_ptr<Workers> workers_;
    http::Limits limits_;
};

} // namespace ticker
