/*
 * Tests isWebAddress, which accepts http and https links in any case, and escapedWebAddress. The
 * escaping percent-encodes what could end a quoted argument, be read by a command interpreter, or
 * hide from the reader. It keeps valid escapes and visible non-ASCII text as they are. Every
 * escaped result must be UTF-8 and must survive escaping a second time unchanged.
 */
#include "platform/utf8.h"
#include "platform/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace ticker {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsAddressesAreWebAddresses) {
    // The scheme and colon alone are enough, as https: shows. A leading space, a space inside the
    // scheme or a missing colon makes the text no web address.
    const std::pair<const char*, bool> cases[] = {
        {"http://news.example/", true},
        {"HTTPS://news.example/", true},
        {"https:", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:desk@news.example", false},
        {"C:\\Windows\\notepad", false},
        {"/home/user/story.html", false},
        {" http://news.example/", false},
        {"ht tp://news.example/", false},
        {"http", false},
        {"", false},
    };
    for (const auto& [target, web] : cases) {
        EXPECT_EQ(isWebAddress(target), web) << target;
    }
}

TEST(WebAddress, HostileLinksReachTheBrowserEscaped) {
    struct Case {
        const char* name;
        std::string link;
        std::string escaped;
    };
    // The expected texts show the rules. A percent sign stays only before two hex digits and
    // otherwise becomes %25. Bytes that do not form valid UTF-8 are escaped one at a time in
    // upper-case hex. Controls, invisible and direction characters, private use and noncharacters
    // are escaped as their UTF-8 bytes, while an emoji with its variation selector stays.
    const Case cases[] = {
        {"a valid address stays", "https://news.example/a/b.php?id=7&p=2;x=(1)*$!'+,@:~#top",
         "https://news.example/a/b.php?id=7&p=2;x=(1)*$!'+,@:~#top"},
        {"a quotation mark that would end a quoted argument",
         "http://x.example/a\" --new-window \"file:///etc/passwd",
         "http://x.example/a%22%20--new-window%20%22file:///etc/passwd"},
        {"spaces", "http://x.example/two words/ end", "http://x.example/two%20words/%20end"},
        {"what a command interpreter reads", "http://x.example/a|calc^b?c=1&d=%PATH%",
         "http://x.example/a%7Ccalc%5Eb?c=1&d=%25PATH%25"},
        {"brackets, braces, backslash, back quote", "http://x.example/<b>{x}\\y`z",
         "http://x.example/%3Cb%3E%7Bx%7D%5Cy%60z"},
        {"escapes stay, a lone percent sign is escaped",
         "http://x.example/a%20b%2fc?q=100%&r=%zz%4",
         "http://x.example/a%20b%2fc?q=100%25&r=%25zz%254"},
        {"non-ASCII host and path stay",
         "https://b\u00fccher.example/gr\u00fc\u00dfe/\u65e5\u672c?q=\u05e9\u05dc\u05d5\u05dd",
         "https://b\u00fccher.example/gr\u00fc\u00dfe/\u65e5\u672c?q=\u05e9\u05dc\u05d5\u05dd"},
        {"bytes of another encoding", "http://x.example/caf\xe9", "http://x.example/caf%E9"},
        {"a cut-off UTF-8 character", "http://x.example/\xe2\x82", "http://x.example/%E2%82"},
        {"control characters", std::string("http://x.example/a\nb\0c\x7f\td\r", 26),
         "http://x.example/a%0Ab%00c%7F%09d%0D"},
        {"invisible characters and direction controls",
         "http://x.example/\u202egnp.exe\u00a0\u200b\u0085\u2028\ufeff",
         "http://x.example/%E2%80%AEgnp.exe%C2%A0%E2%80%8B%C2%85%E2%80%A8%EF%BB%BF"},
        {"private use and noncharacters", "http://x.example/\ue000\ufdd0\uffff\U0001FFFE",
         "http://x.example/%EE%80%80%EF%B7%90%EF%BF%BF%F0%9F%BF%BE"},
        {"a fragment", "https://x.example/p?q=1#part two \"b\"#c",
         "https://x.example/p?q=1#part%20two%20%22b%22#c"},
        {"a host in brackets", "http://[::1]:8080/a b", "http://[::1]:8080/a%20b"},
        {"emoji with a joiner stay visible", "https://x.example/\U0001F4F0\ufe0f",
         "https://x.example/\U0001F4F0\ufe0f"},
    };
    for (const Case& c : cases) {
        const std::string escaped = escapedWebAddress(c.link);
        EXPECT_EQ(escaped, c.escaped) << c.name;
        // Invalid bytes in the link leave only ASCII escapes behind, so the result is UTF-8 even
        // when the input is not.
        EXPECT_TRUE(isUtf8(escaped)) << c.name;
        // A second pass must change nothing. A kept escape such as %20 must not become %2520, and
        // no raw byte may be left to escape.
        EXPECT_EQ(escapedWebAddress(escaped), escaped) << c.name << ": escaped twice";
    }
}

} // namespace
} // namespace ticker
