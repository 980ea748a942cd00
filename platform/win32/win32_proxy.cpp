/*
 * Decides which proxy, if any, a request to a host should use, from three sources: the user's
 * Internet settings (`readUserSettings`), an automatic-proxy script's answer (`askScript`) and
 * WinHTTP's machine-wide default (`readMachineProxy`). The readers turn WinHTTP's strings into
 * owned wide strings. `chooseRoute` applies the order of precedence: loopback hosts go direct,
 * then the script's answer when the user's settings call for a script, then the user's named proxy
 * with its bypass list, then the machine proxy. `bypassed` and `matches` handle bypass lists with
 * `*` wildcards and the `<local>` entry.
 */
#include "platform/win32/win32_proxy.h"

#include <string_view>

namespace ticker::win32proxy {

namespace {

/// Takes a string WinHTTP gave (and the caller must free), leaving an empty one for none.
std::wstring takeGlobal(LPWSTR text) {
    if (text == nullptr) {
        return {};
    }
    std::wstring taken(text);
    ::GlobalFree(text);
    return taken;
}

// Only ASCII letters are folded, and both the host and each bypass entry are folded before they
// are compared.
std::wstring lowerCase(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

/// Whether all of `text` matches `pattern`, in which "*" stands for any characters.
bool matches(std::wstring_view text, std::wstring_view pattern) {
    // Matches greedily and backtracks to the last star: on a mismatch the star takes one more
    // character and matching resumes after it. For "a.corp" against "*.corp", the star first takes
    // nothing and fails on 'a', then takes "a" and the rest matches.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t afterStar = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            afterStar = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            t = ++afterStar;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

Discovery discovery(bool automaticTaken, bool automaticFollowsUser) {
    return automaticTaken && automaticFollowsUser ? Discovery::Automatic : Discovery::UserSettings;
}

std::optional<ScriptQuestion> scriptQuestion(const UserSettings& settings) {
    // With neither auto-detection nor a script address there is no script to ask.
    if (!settings.autoDetect && settings.scriptUrl.empty()) {
        return std::nullopt;
    }
    return ScriptQuestion{settings.autoDetect, settings.scriptUrl};
}

bool bypassed(const std::wstring& host, const std::wstring& bypass) {
    const std::wstring name = lowerCase(host);
    std::wstring::size_type at = 0;
    while (at < bypass.size()) {
        // Entries are split at semicolons, commas, spaces or tabs. An empty entry between two
        // separators gives an empty pattern, which matches nothing.
        const std::wstring::size_type end = bypass.find_first_of(L";, \t", at);
        const std::wstring entry = lowerCase(bypass.substr(at, end - at));
        at = end == std::wstring::npos ? bypass.size() : end + 1;
        if (entry == L"<local>") {
            // `<local>` covers names without a dot, such as "intranet", but not "intranet.corp" or
            // an empty host.
            if (!name.empty() && name.find(L'.') == std::wstring::npos) {
                return true;
            }
            continue;
        }
        std::wstring pattern = entry;
        if (const auto scheme = pattern.find(L"://"); scheme != std::wstring::npos) {
            pattern.erase(0, scheme + 3);
        }
        if (const auto port = pattern.rfind(L':');
            port != std::wstring::npos && pattern.find(L':') == port) {
            pattern.erase(port);
        }
        // A leading dot stands for any subdomain: ".corp" becomes "*.corp".
        if (!pattern.empty() && pattern.front() == L'.') {
            pattern.insert(0, 1, L'*');
        }
        if (!pattern.empty() && matches(name, pattern)) {
            return true;
        }
    }
    return false;
}

bool isLoopback(const std::wstring& host) {
    const std::wstring name = lowerCase(host);
    const bool loopbackAddress =
        name.rfind(L"127.", 0) == 0 && name.find_first_not_of(L"0123456789.") == std::wstring::npos;
    return loopbackAddress || name == L"localhost" || name.rfind(L"localhost.", 0) == 0 ||
           name == L"::1" || name == L"[::1]";
}

Route chooseRoute(const std::optional<UserSettings>& settings, const std::wstring& host,
                  const std::optional<Route>& scriptAnswer, const std::optional<Route>& machine) {
    if (isLoopback(host)) {
        return {};
    }
    if (settings) {
        // The script's answer is used only when the settings themselves ask for a script;
        // otherwise it is ignored.
        if (scriptAnswer && scriptQuestion(*settings)) {
            return *scriptAnswer;
        }
        if (!settings->proxy.empty()) {
            return bypassed(host, settings->bypass) ? Route{} : Route{settings->proxy, {}};
        }
    }
    // The machine proxy is the last resort: it is reached only when there are no user settings, or
    // they name no proxy and no script answer was taken.
    if (machine && !machine->direct() && !bypassed(host, machine->bypass)) {
        return Route{machine->proxy, {}};
    }
    return {};
}

bool automaticFollowsUser() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Automatic discovery is taken to follow the user's settings unless ntdll exports
    // wine_get_version, which marks the Wine compatibility layer.
    return ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

std::optional<UserSettings> readUserSettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        return std::nullopt;
    }
    UserSettings settings;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.scriptUrl = takeGlobal(config.lpszAutoConfigUrl);
    settings.proxy = takeGlobal(config.lpszProxy);
    settings.bypass = takeGlobal(config.lpszProxyBypass);
    return settings;
}

std::optional<Route> readMachineProxy() {
    WINHTTP_PROXY_INFO info{};
    if (!::WinHttpGetDefaultProxyConfiguration(&info)) {
        return std::nullopt;
    }
    Route route;
    route.proxy = takeGlobal(info.lpszProxy);
    route.bypass = takeGlobal(info.lpszProxyBypass);
    // The strings are taken first, so they are freed on every path. A default that is not a named
    // proxy, or whose route is direct, counts as no machine proxy.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || route.direct()) {
        return std::nullopt;
    }
    return route;
}

std::optional<Route> askScript(HINTERNET session, const std::wstring& url,
                               const ScriptQuestion& question) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (question.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        // Auto-detection looks for the script's location through both DHCP and DNS.
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!question.scriptUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = question.scriptUrl.c_str();
    }
    // A script on the intranet may ask for the user's log-on, as a browser gives it.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!::WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
        return std::nullopt;
    }
    Route route;
    route.proxy = takeGlobal(info.lpszProxy);
    route.bypass = takeGlobal(info.lpszProxyBypass);
    // A successful answer that names no proxy becomes a direct route, which differs from a failed
    // call, which gives nothing.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        return Route{};
    }
    return route;
}

} // namespace ticker::win32proxy
