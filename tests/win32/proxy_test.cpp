// How the Win32 download finds the user's proxy: WinHTTP's automatic proxy where it follows
// the user, and elsewhere the user's Internet settings, the configuration script's answer
// first and the proxy set by hand after it. What Wine cannot show (a WinHTTP without the
// automatic proxy, detection, a script that fails) is a row of these tables; the proxies
// themselves are met for real in tests/contract/http_fetch_proxy_test.cpp.
#include "platform/win32/win32_proxy.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>

namespace ticker {
namespace {

using win32proxy::Discovery;
using win32proxy::Route;
using win32proxy::ScriptQuestion;
using win32proxy::UserSettings;

TEST(Win32Proxy, TheAutomaticProxyOnlyWhereWinHttpTakesItAndFollowsTheUser) {
    struct Case {
        const char* name;
        bool taken;
        bool followsUser;
        Discovery discovery;
    };
    const Case cases[] = {
        {"Windows 8.1 and later", true, true, Discovery::Automatic},
        {"an older Windows, which refuses the flag", false, true, Discovery::UserSettings},
        {"Wine, which takes the flag and goes direct", true, false, Discovery::UserSettings},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32proxy::discovery(c.taken, c.followsUser), c.discovery) << c.name;
    }
}

TEST(Win32Proxy, TheScriptIsAskedFirstAndTheProxySetByHandServesWhenItHasNoAnswer) {
    // The fields as the rows use them: detection on, the configuration script's address, the proxy
    // set by hand and its bypass list. This list sends dotless names and any host under
    // corp.example direct, whatever the letter case.
    const UserSettings byHand{false, L"", L"proxy.example:8080", L"<local>;*.corp.example"};
    const UserSettings detect{true, L"", L"", L""};
    const UserSettings script{false, L"http://wpad.corp.example/proxy.pac", L"", L""};
    const UserSettings scriptAndByHand{true, L"http://wpad.corp.example/proxy.pac",
                                       L"http=proxy.example:8080;https=proxy.example:8443", L""};
    // A Route holds a proxy and a bypass list, as the machine's route in the next test shows;
    // Route{} is the direct connection.
    const Route fromScript{L"script-proxy.example:3128", L""};
    const Route toProxy{L"proxy.example:8080", L""};
    struct Case {
        const char* name;
        std::optional<UserSettings> settings;
        const wchar_t* host;
        // What scriptQuestion derives from the settings: nothing when neither detection nor a
        // script is set, otherwise the detection flag and the script's address as they stand. For
        // example, detect gives {true, L""} and script gives {false, its address}.
        std::optional<ScriptQuestion> question;
        // The script's answer fed to chooseRoute: nullopt when it gave none, as after a failure or
        // a detection that finds nothing, and Route{} when it said to go direct.
        std::optional<Route> answer;
        Route route;
    };
    const Case cases[] = {
        {"no settings to read", std::nullopt, L"news.example", std::nullopt, std::nullopt, Route{}},
        {"nothing set", UserSettings{}, L"news.example", std::nullopt, std::nullopt, Route{}},
        {"a proxy set by hand", byHand, L"news.example", std::nullopt, std::nullopt, toProxy},
        {"a host the bypass list names", byHand, L"Intranet.CORP.example", std::nullopt,
         std::nullopt, Route{}},
        {"a name without a dot, for <local>", byHand, L"newsserver", std::nullopt, std::nullopt,
         Route{}},
        {"this machine's loopback address", byHand, L"127.0.0.1", std::nullopt, std::nullopt,
         Route{}},
        {"localhost, whatever the script says", scriptAndByHand, L"LocalHost",
         ScriptQuestion{true, L"http://wpad.corp.example/proxy.pac"}, fromScript, Route{}},
        {"a name that begins as the loopback's does", byHand, L"127.example", std::nullopt,
         std::nullopt, toProxy},
        {"detection that finds a proxy", detect, L"news.example", ScriptQuestion{true, L""},
         fromScript, fromScript},
        {"detection that finds nothing", detect, L"news.example", ScriptQuestion{true, L""},
         std::nullopt, Route{}},
        {"a script that says direct", script, L"news.example",
         ScriptQuestion{false, L"http://wpad.corp.example/proxy.pac"}, Route{}, Route{}},
        {"a script that fails, with a proxy set by hand", scriptAndByHand, L"news.example",
         ScriptQuestion{true, L"http://wpad.corp.example/proxy.pac"}, std::nullopt,
         Route{L"http=proxy.example:8080;https=proxy.example:8443", L""}},
        {"a script that answers, with a proxy set by hand", scriptAndByHand, L"news.example",
         ScriptQuestion{true, L"http://wpad.corp.example/proxy.pac"}, fromScript, fromScript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without settings have no question to check, but chooseRoute still runs for them and
        // must give the direct route.
        if (c.settings) {
            EXPECT_EQ(win32proxy::scriptQuestion(*c.settings), c.question);
        }
        EXPECT_TRUE(win32proxy::chooseRoute(c.settings, c.host, c.answer) == c.route);
    }
}

// chooseRoute's fourth argument, the machine's route, serves only where the user's settings yield
// no proxy. No settings, or detection without an answer, give the machine's proxy with an empty
// bypass list, because the machine's list is applied here and sends intranet.corp.example direct.
// A hand-set proxy, a script's direct answer and localhost all come before it.
TEST(Win32Proxy, TheMachinesProxyServesWhereTheUsersSettingsNameNone) {
    const Route machine{L"machine-proxy.example:3128", L"*.corp.example"};
    const UserSettings byHand{false, L"", L"proxy.example:8080", L""};
    const UserSettings detect{true, L"", L"", L""};
    struct Case {
        const char* name;
        std::optional<UserSettings> settings;
        const wchar_t* host;
        std::optional<Route> answer;
        Route route;
    };
    const Case cases[] = {
        {"no settings to read", std::nullopt, L"news.example", std::nullopt,
         Route{machine.proxy, L""}},
        {"detection that finds nothing", detect, L"news.example", std::nullopt,
         Route{machine.proxy, L""}},
        {"the machine's bypass list", detect, L"intranet.corp.example", std::nullopt, Route{}},
        {"a proxy set by hand comes first", byHand, L"news.example", std::nullopt,
         Route{L"proxy.example:8080", L""}},
        {"a script that says direct comes first", detect, L"news.example", Route{}, Route{}},
        {"this machine's own address", detect, L"localhost", std::nullopt, Route{}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(win32proxy::chooseRoute(c.settings, c.host, c.answer, machine) == c.route)
            << c.name;
    }
}

// How bypassed reads a list, by the rows: letter case is ignored and entries split on ';' or ','.
// A leading '*.' or '.' matches a suffix, but not the bare name, and 'news.*' matches a prefix. A
// scheme and port are dropped, and news.example.org does not match news.example. <local> takes
// only dotless names, and a lone '*' takes every host.
TEST(Win32Proxy, TheBypassListNamesHostsAsTheInternetSettingsWriteThem) {
    struct Case {
        const wchar_t* host;
        const wchar_t* bypass;
        bool bypassed;
    };
    const Case cases[] = {
        {L"news.example", L"", false},
        {L"news.example", L"news.example", true},
        {L"NEWS.Example", L"news.EXAMPLE", true},
        {L"news.example", L"other.example;news.example", true},
        {L"news.example", L"other.example, news.example", true},
        {L"news.example", L"*.example", true},
        {L"news.example", L".example", true},
        {L"example", L".example", false},
        {L"news.example", L"news.*", true},
        {L"10.0.0.7", L"10.*", true},
        {L"news.example", L"http://news.example:8080", true},
        {L"news.example", L"news.example.org", false},
        {L"news.example", L"<local>", false},
        {L"localserver", L"<local>", true},
        {L"news.example", L"*", true},
    };
    for (const Case& c : cases) {
        // The rows are ASCII, so copying each wide character into a char gives a readable message.
        EXPECT_EQ(win32proxy::bypassed(c.host, c.bypass), c.bypassed)
            << std::string(c.host, c.host + std::wcslen(c.host)) << " / "
            << std::string(c.bypass, c.bypass + std::wcslen(c.bypass));
    }
}

} // namespace
} // namespace ticker
