/*
 * Tests the text helpers: plain and case-blind replacement, capitals for UTF-8 text under any C
 * locale, label text with ampersands, and the breaking-news window on an elapsed fraction of a
 * day. Each test runs a table of cases and names the failing case in its message.
 */
#include "news/news_engine.h"
#include "news/text_replace.h"
#include "window/bar_model.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace ticker {
namespace {

TEST(Replace, ScansOnceAndIgnoresCaseWhenAsked) {
    // Inserted text is not scanned again. Each of the three a's becomes aa once, giving six a's,
    // and the replacement does not loop. An empty pattern leaves the text as it was.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    // Only the pattern itself, in any case, is replaced: &AMP; and &amp; become &&, while &Quot;
    // differs from the pattern and stays.
    EXPECT_EQ(replaceAllIgnoringCase("AT&AMP;T &amp; &Quot;", "&amp;", "&&"), "AT&&T && &Quot;");
}

TEST(Capitals, FollowUnicodesFullUpperCaseMappingWhateverTheLocale) {
    struct Case {
        const char* name;
        std::string text;
        std::string capitals;
    };
    // The cases include bytes that are not UTF-8 and are left as they are, and mappings that
    // lengthen the text, such as the sharp s and split ligatures. Characters outside the first
    // plane are covered too, so a byte-by-byte or one-for-one conversion cannot pass.
    const Case cases[] = {
        {"ASCII: letters only", "breaking: 3 dead & 5 hurt {ok}", "BREAKING: 3 DEAD & 5 HURT {OK}"},
        {"a NUL byte stays", std::string("a\0b", 3), std::string("A\0B", 3)},
        {"bytes that are not UTF-8 stay", "caf\xE9 \xFF\xC3", "CAF\xE9 \xFF\xC3"},
        {"UTF-8 beside a stray byte", "\xE9t\u00e9", "\xE9T\u00c9"},
        {"one capital each", "caf\u00e9 \u03c9 \u0153uvre \u0434\u0430 \u0101\u0100",
         "CAF\u00c9 \u03a9 \u0152UVRE \u0414\u0410 \u0100\u0100"},
        {"sharp s", "Stra\u00dfe", "STRASSE"},
        {"ligatures split", "\ufb01nance \ufb02ow \ufb03 \ufb06 \u0587",
         "FINANCE FLOW FFI ST \u0535\u0552"},
        {"dotless and dotted i", "\u0131 i \u0130", "I I \u0130"},
        {"digraphs", "\u01c6 \u01c5 \u01c4 \u01c9", "\u01c4 \u01c4 \u01c4 \u01c7"},
        {"Greek final sigma and tonos", "\u03ac\u03bb\u03c6\u03b1\u03c2",
         "\u0386\u039b\u03a6\u0391\u03a3"},
        {"Greek with dialytika and tonos", "\u0390 \u03b0",
         "\u0399\u0308\u0301 \u03a5\u0308\u0301"},
        {"Greek iota subscript", "\u1fb3 \u1f80 \u0345", "\u0391\u0399 \u1f08\u0399 \u0399"},
        {"n after an apostrophe", "\u0149", "\u02bcN"},
        {"combining marks stay", "e\u0301 a\u0308", "E\u0301 A\u0308"},
        {"beyond the first plane", "\U00010428 \U0001E922", "\U00010400 \U0001E900"},
        {"scripts without case", "\u65b0\u95fb \u05d7\u05d3\u05e9\u05d5\u05ea \U0001F4F0",
         "\u65b0\u95fb \u05d7\u05d3\u05e9\u05d5\u05ea \U0001F4F0"},
        {"capitals stay", "\u00c9\u03a9\u0410\U00010400", "\u00c9\u03a9\u0410\U00010400"},
    };
    // The C library's character type plays no part: not even "C", which knows no letter
    // beyond ASCII.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // Every case runs under the C locale and again under the process's own locale, so any
    // dependence on LC_CTYPE shows as a mismatch. The name was copied into a string first because
    // a later setlocale call may overwrite the buffer it returns.
    for (const char* characterType : {"C", before.c_str()}) {
        std::setlocale(LC_CTYPE, characterType);
        for (const Case& c : cases) {
            EXPECT_EQ(toCapitals(c.text), c.capitals) << c.name << " (" << characterType << ")";
        }
    }
    // Puts back the locale the test found, so later tests are not affected by it.
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST(LabelText, ShowsDoubleAmpersandsAsOne) {
    // Each pair of ampersands shows as one, so four give two. A single ampersand is dropped,
    // whether it stands before a letter or at the end.
    EXPECT_EQ(labelText("A && B"), "A & B");
    EXPECT_EQ(labelText("&&&&"), "&&");
    EXPECT_EQ(labelText("&Save"), "Save");
    EXPECT_EQ(labelText("end&"), "end");
}

TEST(BreakingWindow, HoldsUpToThirtySecondsRoundedToATenThousandthOfADay) {
    // One second as a fraction of a day, the unit the window is measured in.
    const double second = 1.0 / 86400.0;
    // The expected results fit this rule: inside while the elapsed days, rounded to four decimals,
    // are at most 0.0003. Thirty seconds is about 0.000347 and rounds down, so it is inside, while
    // 30.25 seconds rounds up to 0.0004. Negative elapsed times count as inside.
    const std::pair<double, bool> cases[] = {
        {0, true},
        {30 * second, true},
        {30.2 * second, true},   // 0.00034954 rounds to 0.0003
        {30.25 * second, false}, // 0.00035012 rounds to 0.0004
        {31 * second, false},
        {-5 * second, true}, // a clock that went back counts as inside
        {-100.0, true},
        {10.0, false},
        {46362.5, false}, // from the zero date: far outside
    };
    for (const auto& [elapsed, inside] : cases) {
        // The message gives the elapsed time back in seconds.
        EXPECT_EQ(insideBreakingWindow(elapsed), inside) << elapsed / second << " s";
    }
}

} // namespace
} // namespace ticker
