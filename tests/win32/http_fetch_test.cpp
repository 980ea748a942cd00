// The Win32 download's own part: the address a redirect leads to, joined as a browser joins
// it (the contract tests, tests/contract/http_fetch_test.cpp, hold the rest).
#include "platform/win32/win32_http_fetch.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace ticker {
namespace {

TEST(Win32HttpFetchRedirect, RelativeAddressesAreResolvedAsABrowserDoes) {
    struct Case {
        const wchar_t* location;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"http://other.example/feed", L"http://other.example/feed"},
        {L"/top", L"http://news.example:8080/top"},
        {L"sibling?x=1", L"http://news.example:8080/news/sibling?x=1"},
        {L"../up", L"http://news.example:8080/up"},
        {L"//cdn.example/f", L"http://cdn.example/f"},
        {L"https://secure.example/", L"https://secure.example/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32HttpFetch::redirectTarget(L"http://news.example:8080/news/rss.php?a=b",
                                                 c.location),
                  std::wstring(c.target))
            << std::string(c.location, c.location + std::wcslen(c.location));
    }
    EXPECT_EQ(Win32HttpFetch::redirectTarget(L"http://news.example/", L""), std::nullopt);
}

} // namespace
} // namespace ticker
