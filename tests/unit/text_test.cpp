#include "news/news_engine.h"
#include "news/text_replace.h"
#include "platform/character_type.h"
#include "window/bar_model.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

TEST(Replace, ScansOnceAndIgnoresCaseWhenAsked) {
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAllIgnoringCase("AT&AMP;T &amp; &Quot;", "&amp;", "&&"), "AT&&T && &Quot;");
}

TEST(Capitals, PutsLettersInCapitalsAndKeepsTheRest) {
    EXPECT_EQ(toCapitals("breaking: 3 dead & 5 hurt"), "BREAKING: 3 DEAD & 5 HURT");
    EXPECT_EQ(toCapitals(std::string("a\0b", 3)), std::string("A\0B", 3));
    // Bytes that are not UTF-8 stay as they are.
    EXPECT_EQ(toCapitals("caf\xE9"), "CAF\xE9");

    // Letters beyond ASCII follow the case rules of the character type that each
    // platform's start-up sets (as the tests' start-up does).
    ASSERT_TRUE(useProgramCharacterType());
    EXPECT_EQ(toCapitals("caf\u00e9 \u03c9 stra\u00dfe \u0153uvre \u0434\u0430 \U0001F4F0"),
              "CAF\u00c9 \u03a9 STRA\u00dfE \u0152UVRE \u0414\u0410 \U0001F4F0");
}

TEST(LabelText, ShowsDoubleAmpersandsAsOne) {
    EXPECT_EQ(labelText("A && B"), "A & B");
    EXPECT_EQ(labelText("&&&&"), "&&");
    EXPECT_EQ(labelText("&Save"), "Save");
    EXPECT_EQ(labelText("end&"), "end");
}

TEST(BreakingWindow, HoldsUpToThirtySecondsRoundedToATenThousandthOfADay) {
    const double second = 1.0 / 86400.0;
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
        EXPECT_EQ(insideBreakingWindow(elapsed), inside) << elapsed / second << " s";
    }
}

} // namespace
} // namespace ticker
