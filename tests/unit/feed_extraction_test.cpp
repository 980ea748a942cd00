/*
 * Tests extractItems, which reads a feed line by line. An item line is followed by title, link and
 * description lines, each cut at fixed tag lengths. Reading stops after nine items or at the first
 * malformed one. Also tests cleanDescription, which removes a fixed list of markers in order, one
 * scan each, and writes references in the store's form. Each test builds the feed as a string and
 * reads it through a stream.
 */
#include "news/feed_extraction.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ticker {

// Lets Google Test print a FeedItem in failure messages. It sits in ticker so that
// argument-dependent lookup finds it.
void PrintTo(const FeedItem& item, std::ostream* os) {
    *os << "{\"" << item.title << "\", \"" << item.link << "\", \"" << item.description << "\"}";
}

namespace {

std::vector<FeedItem> extract(const std::string& feed) {
    std::istringstream in(feed);
    return extractItems(in);
}

// One item in the four-line layout, with CR LF line ends.
std::string item(const std::string& title, const std::string& link, const std::string& desc) {
    return "<item>\r\n<title>" + title + "</title>\r\n<link>" + link + "</link>\r\n<description>" +
           desc + "</description>\r\n</item>\r\n";
}

TEST(FeedExtraction, TakesTheFourLineLayout) {
    struct Case {
        const char* name;
        std::string feed;
        std::vector<FeedItem> items;
    };
    // Once an item line is seen, the rest of that line is ignored and the next three lines are
    // taken as title, link and description. Leading blanks go with the tag, but the text's end is
    // counted back from the line's end by the closing tag's length, so two trailing spaces leave
    // D</. Titles keep their references; in links, &#038; is stored as &&.
    const Case cases[] = {
        {"plain", item("A", "http://a", "Da"), {{"A", "http://a", "Da"}}},
        {"item and title on one line",
         "<item><title>Ignored</title>\r\n<title>B</title>\r\n<link>http://b</link>\r\n"
         "<description>Db</description>\r\n",
         {{"B", "http://b", "Db"}}},
        {"indentation dropped with the tag",
         "  <item>\r\n    <title>C</title>\r\n\t<link>http://c</link>\r\n  "
         "<description>Dc</description>\r\n",
         {{"C", "http://c", "Dc"}}},
        {"two spaces after the closing tag keep two of its characters",
         "<item>\r\n<title>D</title>  "
         "\r\n<link>http://d</link>\r\n<description>Dd</description>\r\n",
         {{"D</", "http://d", "Dd"}}},
        {"a capital tag is not found: the text is taken from the tag's length on",
         "<item>\r\n<TITLE>E</TITLE>\r\n<link>http://e</link>\r\n<description>De</description>\r\n",
         {{">E", "http://e", "De"}}},
        {"LF-only lines",
         "<item>\n<title>F</title>\n<link>http://f</link>\n<description>Df</description>\n",
         {{"F", "http://f", "Df"}}},
        {"titles keep their references; links get && for &#038;",
         item("G &#38; H &amp; I", "http://g/?a=1&#038;b=2", "x"),
         {{"G &#38; H &amp; I", "http://g/?a=1&&b=2", "x"}}},
        {"no item line", "<rss><channel><title>Nothing</title></channel></rss>\r\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extract(c.feed), c.items) << c.name;
    }
}

TEST(FeedExtraction, ReadsNineItemsAndNoFurther) {
    std::string feed;
    for (int i = 0; i < 12; ++i) {
        feed += item("T" + std::to_string(i), "http://l/" + std::to_string(i), "D");
    }
    feed += "<item>\r\n"; // a broken item that is never reached
    const auto items = extract(feed);
    // Twelve items are offered, but only the first nine, T0 to T8, are read, so the broken item at
    // the end is never reached.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items.front().title, "T0");
    EXPECT_EQ(items.back().title, "T8");
}

TEST(FeedExtraction, AMalformedItemIsNotStoredAndEndsTheReading) {
    struct Case {
        const char* name;
        std::string bad;
        bool atEndOfFile;
    };
    const Case cases[] = {
        {"title line too short",
         "<item>\r\n<title>x\r\n<link>http://b</link>\r\n<description>d</description>\r\n", false},
        {"link line too short",
         "<item>\r\n<title>B</title>\r\n<link>x\r\n<description>d</description>\r\n", false},
        {"description line too short",
         "<item>\r\n<title>B</title>\r\n<link>http://b</link>\r\n<desc>\r\n", false},
        {"file ends inside the item", "<item>\r\n<title>B</title>\r\n<link>http://b</link>\r\n",
         true},
        {"file ends after the item line", "<item>", true},
    };
    for (const Case& c : cases) {
        // Good item A comes first and item C after the bad one. Only A is kept, so a malformed
        // item drops itself and everything after it.
        const auto items = extract(item("A", "http://a", "Da") + c.bad +
                                   (c.atEndOfFile ? "" : item("C", "http://c", "Dc")));
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0], (FeedItem{"A", "http://a", "Da"})) << c.name;
    }
}

TEST(DescriptionCleaning, WalksTheTableInOrderScanningOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"<![CDATA[Plain]]>", "Plain"},
        {"one<br />two", "one two"},
        {"<strong>Bold</strong> and <em>it</em>", "Bold and it"},
        {"<span style=\"text-decoration: underline;\">u</span>", "u"},
        {"<span style=\"color: red;\">kept</span>", "<span style=\"color: red;\">kept"},
        {"it&#8217;s", "it's"},
        {"A &#38; B", "A && B"},
        {"&#34;quoted&#34;", "\"quoted\""},
        // "&#38;" followed by the rest of a reference is not decoded a second time.
        {"&#38;#8217;", "&&#8217;"},
        // Removing a marker never forms a new one that is then removed.
        {"<str<strong>ong>x", "<strong>x"},
        {"<p>other mark-up</p>", "<p>other mark-up</p>"},
    };
    for (const auto& [in, out] : cases) {
        // Each marker is searched for once in the text as it stands, so pieces left by a removal
        // do not join into a marker that is removed in turn.
        EXPECT_EQ(cleanDescription(in), out) << in;
    }
}

} // namespace
} // namespace ticker
