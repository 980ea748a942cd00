#include "platform/win32/win32_http_fetch.h"

#include "platform/handler_gate.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_proxy.h"
#include "platform/win32/win32_text.h"

#include <shlwapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ticker {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// How much of the body is read at a time.
constexpr DWORD kReadPiece = 64 * 1024;
/// Room for an address joined from a redirect's, grown when it is longer.
constexpr std::size_t kUrlRoom = 2084;
/// The longest the waiting loop sleeps before it looks at the transfer's progress again.
constexpr milliseconds kProgressLook{50};

/// The message numbers the waiting loop dispatches; everything between them waits in the
/// queue: close requests (WM_CLOSE), the quit (WM_QUIT), the mouse on the frame
/// (WM_NCMOUSEMOVE to WM_NCXBUTTONDBLCLK), keys (WM_KEYFIRST to WM_KEYLAST), the system
/// menu's commands (WM_SYSCOMMAND) and the mouse (WM_MOUSEFIRST to WM_MOUSELAST).
constexpr std::pair<UINT, UINT> kServedMessages[] = {
    {0, WM_CLOSE - 1},
    {WM_CLOSE + 1, WM_QUIT - 1},
    {WM_QUIT + 1, WM_NCMOUSEMOVE - 1},
    {WM_NCXBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
    {WM_KEYLAST + 1, WM_SYSCOMMAND - 1},
    {WM_SYSCOMMAND + 1, WM_MOUSEFIRST - 1},
    {WM_MOUSELAST + 1, UINT_MAX},
};

std::string text(const std::wstring& wide) {
    return programText(wide);
}

bool isSecureFailure(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return true;
    default:
        return false;
    }
}

/// A time-out of WinHTTP's own (Wine's WinHTTP gives the socket's error for it).
bool isTimeOut(DWORD error) {
    return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

std::string errorCode(DWORD error) {
    return "WinHTTP error " + std::to_string(error);
}

/// The parts of an http or https address WinHTTP connects by.
struct Address {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    /// The path and the query.
    std::wstring object;
};

std::optional<Address> crack(const std::wstring& url) {
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
        return std::nullopt;
    }
    Address address;
    address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    address.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    address.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address.object.empty()) {
        address.object = L"/";
    }
    return address;
}

/// What the download's rules need to know of an address as WinHTTP reads it.
http::AddressReading reading(const std::wstring& url) {
    http::AddressReading reading;
    reading.scheme = http::schemeOf(text(url));
    const std::optional<Address> address = crack(url);
    if (!address) {
        reading.unreadable = errorCode(::GetLastError());
        return reading;
    }
    reading.host = text(address->host);
    return reading;
}

/// An open WinHTTP handle, closed when it goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HINTERNET handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(HINTERNET handle) {
        reset();
        handle_ = handle;
        return *this;
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) {
            ::WinHttpCloseHandle(handle_);
            handle_ = nullptr;
        }
    }

  private:
    HINTERNET handle_ = nullptr;
};

/// A count of running download workers, and a wait for the count to reach none.
class WorkerCount {
  public:
    void started() {
        const std::lock_guard lock(mutex_);
        ++running_;
    }
    void ended() {
        const std::lock_guard lock(mutex_);
        --running_;
        allEnded_.notify_all();
    }
    /// False when `longest` passed with workers still running.
    bool waitForAll(milliseconds longest) {
        std::unique_lock lock(mutex_);
        return allEnded_.wait_for(lock, longest, [this] { return running_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable allEnded_;
    int running_ = 0;
};

/// The download workers of the whole process: how many are still running, and whether the
/// process is ending, which asks each to stop at its next step.
class WorkerCensus : public WorkerCount {
  public:
    bool ending() const { return ending_; }
    bool endAll(milliseconds longest) {
        ending_ = true;
        return waitForAll(longest);
    }

  private:
    std::atomic<bool> ending_{false};
};

WorkerCensus& census() {
    static WorkerCensus theCensus;
    return theCensus;
}

/// One fetch, shared by the worker thread that runs it and the user-interface thread that
/// waits for it; whichever lets go last frees it. Every WinHTTP handle of the fetch is the
/// worker's alone: the worker opens, uses and closes each one, and WinHTTP's own time-outs,
/// set from what is left of the download's time, end each of its calls. The waiting thread
/// only reads the progress and the outcome; when it gives up, the worker stops at its next
/// step and its outcome is dropped.
class Transfer {
  public:
    Transfer(std::wstring url, const http::Limits& limits)
        : url_(std::move(url)), limits_(limits),
          done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Transfer() {
        if (done_ != nullptr) {
            ::CloseHandle(done_);
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HANDLE done() const { return done_; }

    /// The worker thread's part: the requests from the first to the outcome.
    void run() {
        FetchResult outcome = transfer();
        {
            const std::lock_guard lock(mutex_);
            outcome_ = std::move(outcome);
        }
        ::SetEvent(done_);
    }

    /// The user-interface thread's part: the outcome once the worker has one.
    FetchResult outcome() {
        const std::lock_guard lock(mutex_);
        return std::move(*outcome_);
    }

    /// When the connect time-out of the request under way falls due; nothing once
    /// connected.
    std::optional<Clock::time_point> connectDeadline() {
        const std::lock_guard lock(mutex_);
        if (connected_) {
            return std::nullopt;
        }
        return requestStarted_ + limits_.connectTimeout;
    }

    /// Gives up at a time-out that fell due: the worker stops at its next step, and its
    /// result is dropped. The text says which time-out.
    FetchResult abandon(bool totalTimeOut) {
        abandoned_ = true;
        const std::lock_guard lock(mutex_);
        const milliseconds limit = totalTimeOut ? limits_.totalTimeout : limits_.connectTimeout;
        if (!connected_) {
            return failed(http::connectTimedOut(server_, limit));
        }
        return failed(http::answerTimedOut(limit, bytesThisRequest_));
    }

  private:
    static FetchResult failed(std::string error) {
        FetchResult result;
        result.error = std::move(error);
        return result;
    }

    /// Whether the worker should stop: the waiting thread gave up, or the process ends.
    bool stopping() const { return abandoned_ || census().ending(); }

    static FetchResult stopped() { return failed("stopped"); }

    /// What is left of the download's time, for WinHTTP's time-out of the next call; at
    /// least a millisecond.
    int remaining() const {
        const auto left = std::chrono::ceil<milliseconds>(deadline_ - Clock::now());
        return static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 1, INT_MAX));
    }

    /// Bounds the calls on `request` from now on: the name's look-up, the connection and the
    /// request's sending by the connect time-out, the answer's waits by what is left of the
    /// download's time. Set before the request is sent (some WinHTTPs take them only then)
    /// and again before each later call.
    void boundCalls(HINTERNET request) const {
        const int connect = static_cast<int>(limits_.connectTimeout.count());
        const int left = remaining();
        ::WinHttpSetTimeouts(request, connect, connect, connect, left);
        // The wait for the answer's headers has a time-out of its own, which would let a
        // silent server hold the worker far longer.
        DWORD headers = static_cast<DWORD>(left);
        ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers,
                           sizeof headers);
    }

    FetchResult transfer() {
        deadline_ = Clock::now() + limits_.totalTimeout;
        // The automatic proxy where WinHTTP takes it (Windows 8.1 and later) and follows the
        // user with it; otherwise the user's settings, read here.
        const bool followsUser = win32proxy::automaticFollowsUser();
        Handle session(followsUser ? open(win32proxy::Discovery::Automatic) : nullptr);
        discovery_ = win32proxy::discovery(static_cast<bool>(session), followsUser);
        if (!session) {
            session = open(discovery_);
        }
        if (!session) {
            return failed(http::couldNotStart(errorCode(::GetLastError())));
        }
        if (discovery_ == win32proxy::Discovery::UserSettings) {
            userSettings_ = win32proxy::readUserSettings();
            machineProxy_ = win32proxy::readMachineProxy();
        }

        std::wstring url = url_;
        for (int redirects = 0;; ++redirects) {
            std::optional<std::wstring> next;
            FetchResult result = request(session.get(), url, redirects, next);
            if (!next) {
                return result;
            }
            url = std::move(*next);
        }
    }

    /// A session of its own for a request through the proxy `route` names (a proxy set on
    /// the request alone is not taken by every WinHTTP).
    static HINTERNET openThrough(const win32proxy::Route& route) {
        return ::WinHttpOpen(wideText(http::kUserAgent).c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                             route.proxy.c_str(),
                             route.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : route.bypass.c_str(),
                             0);
    }

    static HINTERNET open(win32proxy::Discovery discovery) {
        const DWORD access = discovery == win32proxy::Discovery::Automatic
                                 ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
                                 : WINHTTP_ACCESS_TYPE_NO_PROXY;
        return ::WinHttpOpen(wideText(http::kUserAgent).c_str(), access, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
    }

    /// The way out of the request of `url`: with the user's settings, the proxy they name
    /// for it; with the automatic proxy, WinHTTP's own choice (unknown here: empty).
    win32proxy::Route route(HINTERNET session, const std::wstring& url) const {
        const std::optional<Address> address = crack(url);
        const std::wstring host = address ? address->host : std::wstring();
        if (discovery_ != win32proxy::Discovery::UserSettings || win32proxy::isLoopback(host)) {
            return {};
        }
        std::optional<win32proxy::Route> answer;
        if (userSettings_) {
            if (const std::optional<win32proxy::ScriptQuestion> question =
                    win32proxy::scriptQuestion(*userSettings_)) {
                answer = win32proxy::askScript(session, url, *question);
            }
        }
        return win32proxy::chooseRoute(userSettings_, host, answer, machineProxy_);
    }

    /// One request of `url`, after `redirects` redirects: its outcome, or in `next` the
    /// address it redirects to.
    FetchResult request(HINTERNET session, const std::wstring& url, int redirects,
                        std::optional<std::wstring>& next) {
        const std::optional<Address> address = crack(url);
        if (!address) {
            return failed(http::unreadableAddress(text(url), errorCode(::GetLastError())));
        }
        const win32proxy::Route way = route(session, url);
        {
            const std::lock_guard lock(mutex_);
            server_ = text(address->host) + ":" + std::to_string(address->port);
            proxy_ = text(way.proxy);
            requestStarted_ = Clock::now();
            connected_ = false;
            bytesThisRequest_ = 0;
        }
        if (stopping()) {
            return stopped();
        }
        Handle throughProxy;
        if (!way.direct()) {
            throughProxy = openThrough(way);
            if (!throughProxy) {
                return failed(http::proxyFailure(http::ServerFailure::Other, proxy_,
                                                 errorCode(::GetLastError())));
            }
        }
        const Handle connection(::WinHttpConnect(throughProxy ? throughProxy.get() : session,
                                                 address->host.c_str(), address->port, 0));
        if (!connection) {
            return failed(http::serverFailure(http::ServerFailure::NoConnection, server_,
                                              errorCode(::GetLastError())));
        }
        const Handle request(::WinHttpOpenRequest(
            connection.get(), L"GET", address->object.c_str(), nullptr, WINHTTP_NO_REFERER,
            WINHTTP_DEFAULT_ACCEPT_TYPES, address->secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) {
            return failed(http::couldNotStart(errorCode(::GetLastError())));
        }
        // Redirects are followed here, under the rules above; no cookie is kept; the
        // connection ends with the request.
        DWORD disabled =
            WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled,
                           sizeof disabled);
        // Asking for the body as it is also keeps it from being unpacked behind our back.
        ::WinHttpAddRequestHeaders(request.get(), L"Accept-Encoding: identity",
                                   static_cast<DWORD>(-1),
                                   WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);

        // WinHTTP's own time-outs end each call of the worker, within the download's time.
        boundCalls(request.get());
        // Connected once the request has gone out (the secure handshake before it): the
        // status callback says so, as the blocking call may wait on for the answer.
        ::WinHttpSetStatusCallback(request.get(), &Transfer::statusCallback,
                                   WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
        if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0,
                                  reinterpret_cast<DWORD_PTR>(this))) {
            return connectFailure(::GetLastError(), address->host);
        }
        markConnected();
        if (stopping()) {
            return stopped();
        }
        boundCalls(request.get());
        if (!::WinHttpReceiveResponse(request.get(), nullptr)) {
            return answerFailure(::GetLastError());
        }

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::WinHttpQueryHeaders(
                request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
            status == 0) {
            return failed(http::statusFailure(0));
        }
        const int code = static_cast<int>(status);
        if (code == HTTP_STATUS_PROXY_AUTH_REQ) {
            return failed(http::proxyWantsPassword(proxy_));
        }
        if (http::isRedirectStatus(code)) {
            if (const std::optional<std::wstring> location =
                    header(request.get(), WINHTTP_QUERY_LOCATION)) {
                const std::optional<std::wstring> target =
                    Win32HttpFetch::redirectTarget(url, *location);
                http::AddressReading targetReading;
                if (target) {
                    targetReading = reading(*target);
                } else {
                    targetReading.unreadable = "no address";
                }
                if (const std::optional<std::string> problem = http::redirectProblem(
                        redirects, text(url), text(*location), targetReading)) {
                    return failed(*problem);
                }
                next = *target;
                return {};
            }
        }
        if (!http::isSuccessStatus(code)) {
            return failed(http::statusFailure(code));
        }
        return body(request.get());
    }

    static void CALLBACK statusCallback(HINTERNET /*handle*/, DWORD_PTR context, DWORD status,
                                        LPVOID /*information*/, DWORD /*length*/) {
        if (context != 0 && status == WINHTTP_CALLBACK_STATUS_REQUEST_SENT) {
            reinterpret_cast<Transfer*>(context)->markConnected();
        }
    }

    void markConnected() {
        const std::lock_guard lock(mutex_);
        connected_ = true;
    }

    /// The body of the answer, read to its end or to the size limit.
    FetchResult body(HINTERNET request) {
        std::optional<std::uint64_t> announced;
        if (const std::optional<std::wstring> length =
                header(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
            announced = parseLength(*length);
            if (*announced > limits_.maxBodyBytes) {
                return tooLarge();
            }
        }
        std::string body;
        if (announced) {
            body.reserve(static_cast<std::size_t>(*announced));
        }
        std::string piece(kReadPiece, '\0');
        for (;;) {
            if (stopping()) {
                return stopped();
            }
            boundCalls(request);
            DWORD available = 0;
            if (!::WinHttpQueryDataAvailable(request, &available)) {
                return bodyFailure(::GetLastError(), body.size(), announced);
            }
            if (available == 0) {
                break; // the end
            }
            if (available > limits_.maxBodyBytes - body.size()) {
                return tooLarge();
            }
            DWORD read = 0;
            if (!::WinHttpReadData(request, piece.data(), std::min(available, kReadPiece), &read)) {
                return bodyFailure(::GetLastError(), body.size(), announced);
            }
            if (read == 0) {
                break;
            }
            body.append(piece.data(), read);
            const std::lock_guard lock(mutex_);
            bytesThisRequest_ = body.size();
        }
        if (announced && body.size() < *announced) {
            return failed(http::closedBeforeWholeBody(body.size(), announced));
        }
        FetchResult result;
        result.ok = true;
        result.body = std::move(body);
        return result;
    }

    FetchResult connectFailure(DWORD error, const std::wstring& host) {
        using http::ServerFailure;
        const bool proxied = !proxy_.empty();
        if (isTimeOut(error)) {
            return failed(http::connectTimedOut(proxied ? http::proxyName(proxy_) : server_,
                                                limits_.connectTimeout));
        }
        if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED || error == ERROR_WINHTTP_CANNOT_CONNECT) {
            if (proxied) {
                return failed(http::proxyFailure(ServerFailure::Refused, proxy_, errorCode(error)));
            }
            if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
                return failed(http::unknownHost(text(host)));
            }
            return failed(http::serverFailure(ServerFailure::Refused, server_, errorCode(error)));
        }
        return answerFailure(error);
    }

    FetchResult answerFailure(DWORD error) {
        using http::ServerFailure;
        if (isTimeOut(error)) {
            return failed(http::answerTimedOut(limits_.totalTimeout, bytesThisRequest_));
        }
        if (isSecureFailure(error)) {
            return failed(
                http::serverFailure(ServerFailure::SecureConnection, server_, errorCode(error)));
        }
        if (error == ERROR_WINHTTP_CONNECTION_ERROR) {
            return failed(http::serverFailure(ServerFailure::ClosedWithoutAnswer, server_));
        }
        if (error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) {
            return failed(http::serverFailure(ServerFailure::NotHttp, server_));
        }
        return failed(http::serverFailure(ServerFailure::Other, server_, errorCode(error)));
    }

    /// A failure while the body came, `received` bytes of it (of `announced`, when known).
    FetchResult bodyFailure(DWORD error, std::size_t received,
                            std::optional<std::uint64_t> announced) {
        if (error == ERROR_WINHTTP_CONNECTION_ERROR) {
            return failed(http::closedBeforeWholeBody(received, announced));
        }
        return answerFailure(error);
    }

    FetchResult tooLarge() const { return failed(http::tooLarge(limits_.maxBodyBytes)); }

    /// A length header's number; beyond 64 bits, the largest there is.
    static std::uint64_t parseLength(const std::wstring& value) {
        std::uint64_t length = 0;
        for (const wchar_t c : value) {
            if (c < L'0' || c > L'9') {
                continue;
            }
            const auto digit = static_cast<std::uint64_t>(c - L'0');
            if (length > (UINT64_MAX - digit) / 10) {
                return UINT64_MAX;
            }
            length = length * 10 + digit;
        }
        return length;
    }

    static std::optional<std::wstring> header(HINTERNET request, DWORD which) {
        DWORD bytes = 0;
        ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                              WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) {
            return std::nullopt;
        }
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(),
                                   &bytes, WINHTTP_NO_HEADER_INDEX)) {
            return std::nullopt;
        }
        value.resize(bytes / sizeof(wchar_t));
        return value;
    }

    const std::wstring url_;
    const http::Limits limits_;
    const HANDLE done_;
    std::atomic<bool> abandoned_{false};
    // The worker's own: how it finds the proxy, and when its time is up.
    win32proxy::Discovery discovery_ = win32proxy::Discovery::Automatic;
    std::optional<win32proxy::UserSettings> userSettings_;
    std::optional<win32proxy::Route> machineProxy_;
    Clock::time_point deadline_;
    /// Guards what both threads read: the progress below and the outcome.
    std::mutex mutex_;
    std::string server_;
    /// The proxy of the request under way, as the failures name it; empty when direct or
    /// chosen by WinHTTP itself.
    std::string proxy_;
    Clock::time_point requestStarted_ = Clock::now();
    bool connected_ = false;
    std::size_t bytesThisRequest_ = 0;
    std::optional<FetchResult> outcome_;
};

/// Dispatches the messages the waiting loop serves, leaving input and close requests queued.
void dispatchServedMessages() {
    MSG message;
    for (const auto& [first, last] : kServedMessages) {
        while (::PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

} // namespace

/// The worker threads of this fetcher's transfers that have not ended yet.
class Win32HttpFetch::Workers : public WorkerCount {};

Win32HttpFetch::Win32HttpFetch(milliseconds connectTimeout, milliseconds totalTimeout,
                               std::size_t maxBodyBytes)
    : workers_(std::make_shared<Workers>()), limits_{connectTimeout, totalTimeout, maxBodyBytes} {}

Win32HttpFetch::~Win32HttpFetch() {
    workers_->waitForAll(kWorkerGrace);
}

bool Win32HttpFetch::endAllWorkers(milliseconds longest) {
    return census().endAll(longest);
}

std::optional<std::wstring> Win32HttpFetch::redirectTarget(const std::wstring& base,
                                                           const std::wstring& location) {
    if (location.empty()) {
        return std::nullopt;
    }
    std::wstring target(kUrlRoom, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto size = static_cast<DWORD>(target.size());
        const HRESULT combined =
            ::UrlCombineW(base.c_str(), location.c_str(), target.data(), &size, 0);
        if (SUCCEEDED(combined)) {
            target.resize(size);
            return target;
        }
        if (combined != E_POINTER) {
            return std::nullopt;
        }
        target.resize(size + 1);
    }
    return std::nullopt;
}

FetchResult Win32HttpFetch::fetch(const std::string& url) {
    const std::wstring target = wideText(url);
    if (const std::optional<std::string> problem = http::addressProblem(url, reading(target))) {
        FetchResult result;
        result.error = *problem;
        return result;
    }
    // The program's handlers wait until the download is over: none runs inside another.
    const HandlerGate::Hold hold;
    const auto transfer = std::make_shared<Transfer>(target, limits_);
    if (transfer->done() == nullptr) {
        return FetchResult{false, {}, http::couldNotStart("no event to wait on")};
    }
    workers_->started();
    census().started();
    try {
        std::thread([transfer, workers = workers_] {
            transfer->run();
            workers->ended();
            census().ended();
        }).detach();
    } catch (const std::system_error&) {
        workers_->ended();
        census().ended();
        return FetchResult{false, {}, http::couldNotStart("no thread for it")};
    }

    const Clock::time_point totalDeadline = Clock::now() + limits_.totalTimeout;
    const HANDLE done = transfer->done();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= totalDeadline) {
            return transfer->abandon(true);
        }
        const std::optional<Clock::time_point> connectDeadline = transfer->connectDeadline();
        if (connectDeadline && now >= *connectDeadline) {
            return transfer->abandon(false);
        }
        Clock::time_point wake = std::min(totalDeadline, now + kProgressLook);
        if (connectDeadline) {
            wake = std::min(wake, *connectDeadline);
        }
        const auto wait = std::chrono::ceil<milliseconds>(wake - now);
        // Woken by the transfer's end or by a message the loop serves; input does not wake it.
        const DWORD woken =
            ::MsgWaitForMultipleObjectsEx(1, &done, static_cast<DWORD>(wait.count()),
                                          QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT | QS_TIMER, 0);
        if (woken == WAIT_OBJECT_0) {
            return transfer->outcome();
        }
        dispatchServedMessages();
    }
}

} // namespace ticker
