/*
 * Tests the text helpers for feed content. It covers decoding of character references, where the
 * stored form writes one ampersand as &&, and the encoding named in a feed's XML declaration. It
 * also covers conversion of Latin-1, Windows-1252 and UTF-8 bytes to UTF-8 without replacement
 * marks, and linkToOpen, which turns a stored link into one to open. Each table pairs input with
 * expected output and names the case in any failure.
 */
#include "news/display_text.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

// One named case: the input text and the text expected back.
struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(CharacterReferences, DecodeToTheirCharactersAndLeaveTheRestAsWritten) {
    // Only a complete reference is decoded. A name must match in case, though the five XML names
    // are also taken in capitals. A number needs digits and a semicolon close by, and must name a
    // code point a document may hold. Otherwise the text stays as written. Codes 128 to 159 take
    // their Windows-1252 characters, so &#150; becomes an en dash.
    const TextCase cases[] = {
        {"decimal", "It&#8217;s", "It\u2019s"},
        {"hexadecimal, either case of x", "a&#x2014;b&#X2014;c", "a\u2014b\u2014c"},
        {"leading zeros", "&#0000065;", "A"},
        {"the five of XML", "&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '"},
        {"HTML named", "&eacute;t&eacute; &euro;5 &hellip; &Omega;&thetasym;",
         "\u00e9t\u00e9 \u20ac5 \u2026 \u03a9\u03d1"},
        {"capitalised XML names", "Q&AMP;A &QUOT;", "Q&A \""},
        {"names are matched with their case", "&Eacute; &EACUTE;", "\u00c9 &EACUTE;"},
        {"128-159 as browsers show them", "&#150; &#146;", "\u2013 \u2019"},
        {"unknown name", "&bogus; &nbspx;", "&bogus; &nbspx;"},
        {"no semicolon", "&amp &#8217 &#x41", "&amp &#8217 &#x41"},
        {"not digits", "&#; &#x; &#12a; &#xG1;", "&#; &#x; &#12a; &#xG1;"},
        {"beyond Unicode", "&#x110000; &#99999999999999999999;",
         "&#x110000; &#99999999999999999999;"},
        {"not a character a document may hold", "&#0;&#1;&#xD800;&#xFFFF;",
         "&#0;&#1;&#xD800;&#xFFFF;"},
        {"the store's && is one ampersand", "Fish && chips &&&&", "Fish & chips &&"},
        {"a reference that && forms is not decoded again", "&&#8217; &&amp;", "&#8217; &amp;"},
        {"a lone ampersand stays", "AT&T & co &", "AT&T & co &"},
        {"at both ends", "&lt;middle&gt;", "<middle>"},
        {"a semicolon far away is not the reference's", "&abcdefghijklmnopqrstuvwxyz0123456789;",
         "&abcdefghijklmnopqrstuvwxyz0123456789;"},
        {"empty", "", ""},
    };
    // && yields one ampersand and is not read again as the start of a reference, so &&amp; becomes
    // &amp;.
    for (const TextCase& c : cases) {
        EXPECT_EQ(decodeCharacterReferences(c.in), c.out) << c.name;
    }
}

TEST(FeedEncoding, TheXmlDeclarationNamesIt) {
    // Only the XML declaration counts, found after a byte-order mark and blank lines. An absent,
    // unknown, unterminated or body-only encoding gives UTF-8.
    const struct {
        const char* name;
        std::string feed;
        FeedEncoding encoding;
    } cases[] = {
        {"none", "<rss>", FeedEncoding::Utf8},
        {"no encoding named", "<?xml version=\"1.0\"?>", FeedEncoding::Utf8},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", FeedEncoding::Utf8},
        {"ISO-8859-1, single quotes", "<?xml version='1.0' encoding='ISO-8859-1'?>",
         FeedEncoding::Latin1},
        {"latin1 in small letters with blanks", "<?xml version=\"1.0\" encoding = \"latin1\" ?>",
         FeedEncoding::Latin1},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>",
         FeedEncoding::Windows1252},
        {"after a byte-order mark and blank lines",
         "\xEF\xBB\xBF\r\n<?xml version=\"1.0\" encoding=\"cp1252\"?>", FeedEncoding::Windows1252},
        {"an unknown one", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", FeedEncoding::Utf8},
        {"only in the body", "<?xml version=\"1.0\"?><x encoding=\"latin1\">", FeedEncoding::Utf8},
        {"unterminated", "<?xml version=\"1.0\" encoding=\"latin1", FeedEncoding::Utf8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(declaredEncoding(c.feed), c.encoding) << c.name;
    }
}

TEST(FeedEncoding, TextBecomesUtf8WithoutReplacementMarks) {
    // Invalid UTF-8, such as a stray byte, an overlong form or a surrogate, is taken byte by byte
    // as Latin-1. Bytes that Windows-1252 leaves undefined keep their own code points.
    const struct {
        const char* name;
        FeedEncoding encoding;
        std::string in;
        std::string out;
    } cases[] = {
        {"Latin-1", FeedEncoding::Latin1, "Caf\xE9 cr\xE8me in Z\xFCrich",
         "Caf\u00e9 cr\u00e8me in Z\u00fcrich"},
        {"Latin-1 keeps 0x80-0x9F as controls", FeedEncoding::Latin1, "\x93q\x94", "\u0093q\u0094"},
        {"Windows-1252 quotes and euro", FeedEncoding::Windows1252, "\x93q\x94 \x80\x35",
         "\u201cq\u201d \u20ac5"},
        {"Windows-1252's undefined bytes", FeedEncoding::Windows1252, "\x81\x8D", "\u0081\u008d"},
        {"UTF-8 as it is", FeedEncoding::Utf8, "Caf\u00e9 \u2014 \U0001F4F0",
         "Caf\u00e9 \u2014 \U0001F4F0"},
        {"stray bytes in UTF-8 as Latin-1", FeedEncoding::Utf8, "Caf\xE9 \xC3", "Caf\u00e9 \u00c3"},
        {"an overlong form and a surrogate", FeedEncoding::Utf8, "\xC0\xAF\xED\xA0\x80",
         "\u00c0\u00af\u00ed\u00a0\u0080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(c.in, c.encoding), c.out) << c.name;
    }
}

TEST(LinkToOpen, DecodesReferencesAndTrimsBlanks) {
    // The store keeps the feed's &#038; as &&, which comes back as one ampersand. Other references
    // are decoded too, and blanks, tabs and line ends at both ends are removed.
    const TextCase cases[] = {
        {"the feed's &#038;, kept as && in the store", "http://h/story?id=7&&page=2",
         "http://h/story?id=7&page=2"},
        {"&amp; and &#38;", "http://h/?a=1&amp;b=2&#38;c=3", "http://h/?a=1&b=2&c=3"},
        {"blanks around", " \t http://h/x \r\n", "http://h/x"},
        {"blanks only", "   ", ""},
        {"an unknown reference stays", "http://h/?q=&bogus;", "http://h/?q=&bogus;"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(linkToOpen(c.in, FeedEncoding::Utf8), c.out) << c.name;
    }
    // Under Latin-1 the byte 0xE9 becomes U+00E9 in UTF-8 before the link is returned.
    EXPECT_EQ(linkToOpen("http://h/caf\xE9", FeedEncoding::Latin1), "http://h/caf\u00e9");
}

} // namespace
} // namespace ticker
