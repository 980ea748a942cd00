#pragma once

#include "platform/win32/win32_api.h"

#include <winhttp.h>

#include <optional>
#include <string>

// How the download finds the user's proxy on Windows. Where WinHTTP has its automatic proxy
// (Windows 8.1 and later), it follows the user's settings, automatic configuration scripts
// and detection by itself. Elsewhere, and where WinHTTP takes the automatic proxy but is known
// to go direct with it (Wine's), the download reads the user's Internet settings itself
// (WinHttpGetIEProxyConfigForCurrentUser), asks the configuration script or the detection
// they name (WinHttpGetProxyForUrl) for each address, and falls back on the proxy the
// settings name by hand. The decisions are pure functions, with a table of cases in the tests.
namespace ticker::win32proxy {

/// How the proxy of a request is found.
enum class Discovery {
    /// WinHTTP's automatic proxy (WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY).
    Automatic,
    /// The user's Internet settings, read and applied by the download.
    UserSettings,
};

/// Automatic where WinHTTP takes it and follows the user's settings with it; otherwise the
/// user's settings.
Discovery discovery(bool automaticTaken, bool automaticFollowsUser);

/// The user's Internet settings as WinHttpGetIEProxyConfigForCurrentUser gives them.
struct UserSettings {
    /// "Automatically detect settings" (WPAD).
    bool autoDetect = false;
    /// "Use automatic configuration script": its address; empty when not used.
    std::wstring scriptUrl;
    /// "Use a proxy server": WinHTTP's proxy list ("host:port", or per scheme
    /// "http=host:port;https=host:port"); empty when not used.
    std::wstring proxy;
    /// The addresses that go direct in spite of `proxy` ("<local>;*.example.com").
    std::wstring bypass;
};

/// The way out of one request: straight to the server, or through `proxy` (WinHTTP's proxy
/// list), except for the addresses `bypass` names (as a configuration script may give them).
struct Route {
    std::wstring proxy;
    std::wstring bypass;
    bool direct() const { return proxy.empty(); }
    bool operator==(const Route&) const = default;
};

/// What the automatic configuration is asked for an address.
struct ScriptQuestion {
    bool autoDetect = false;
    std::wstring scriptUrl;
    bool operator==(const ScriptQuestion&) const = default;
};

/// The question for the automatic configuration when the settings ask for it (detection or a
/// script); nothing when they do not.
std::optional<ScriptQuestion> scriptQuestion(const UserSettings& settings);

/// Whether the host `host` is one of the addresses `bypass` sends direct: entries apart by
/// ";", "," or spaces, each a host name or address with "*" for any characters (a leading "."
/// for any subdomain), the scheme and port it may name aside, and "<local>" for any name
/// without a dot. Without regard to case.
bool bypassed(const std::wstring& host, const std::wstring& bypass);

/// Whether `host` is this machine's own: "localhost" or a loopback address (127.x.x.x, ::1).
bool isLoopback(const std::wstring& host);

/// The route of a request to `host`: direct to this machine's own addresses; otherwise the
/// automatic configuration's answer when it was asked and gave one; otherwise, unless the
/// bypass list names the host, the proxy the user's settings name by hand; otherwise, unless
/// its own bypass list names the host, the machine's WinHTTP proxy (`machine`: netsh's, or
/// under Wine the environment's http_proxy), as the download took it before it read the
/// user's settings; otherwise direct.
Route chooseRoute(const std::optional<UserSettings>& settings, const std::wstring& host,
                  const std::optional<Route>& scriptAnswer,
                  const std::optional<Route>& machine = std::nullopt);

// The system's part.

/// Whether this WinHTTP follows the user's settings with its automatic proxy: false under
/// Wine, which takes the flag and goes direct.
bool automaticFollowsUser();

/// The current user's Internet settings; nothing when the system has none to give.
std::optional<UserSettings> readUserSettings();

/// The machine's WinHTTP proxy (WinHttpGetDefaultProxyConfiguration); nothing when it names
/// none.
std::optional<Route> readMachineProxy();

/// The automatic configuration's answer for `url`, asked on `session`; nothing when it has
/// none (no script found, a script that fails). Blocks while the script is fetched and run.
std::optional<Route> askScript(HINTERNET session, const std::wstring& url,
                               const ScriptQuestion& question);

} // namespace ticker::win32proxy
