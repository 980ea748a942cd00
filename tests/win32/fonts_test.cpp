#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_text_measurer.h"

#include <gtest/gtest.h>

#include <utility>

namespace ticker {
namespace {

TEST(Win32Fonts, TheProgramsFontsAreDrawnInInstalledFacesTheHeadlinesInBold) {
    struct Case {
        const char* asked;
        bool alwaysBold; ///< the headline face's stand-ins are drawn bold
    };
    for (const Case& c : {Case{"D4 Urodovov", true}, Case{"Arial", false},
                          Case{"Arial Narrow", false}, Case{"MS Sans Serif", false}}) {
        for (const bool bold : {false, true}) {
            const FontChoice choice = chooseFont(FontSpec{c.asked, 10, bold});
            // Wine has the Linux fonts (DejaVu, Liberation), Windows its own; which one is
            // chosen is the machine's, that it is there is the rule.
            EXPECT_TRUE(faceInstalled(choice.face)) << c.asked;
            EXPECT_EQ(choice.weight, bold || c.alwaysBold ? FW_BOLD : FW_NORMAL) << c.asked;
        }
    }
    EXPECT_FALSE(faceInstalled(L"D4 Urodovov")) << "the headline face is the program's own";
    EXPECT_EQ(substituteFaces("arial narrow").front(), L"Arial Narrow") << "names have no case";
    EXPECT_TRUE(substituteFaces("Some Other Font").empty());
    const FontChoice other = chooseFont(FontSpec{"Some Other Font", 10, false});
    EXPECT_EQ(other.face, L"Some Other Font") << "left to the system's own matching";
    EXPECT_EQ(other.weight, FW_NORMAL);
}

TEST(Win32Fonts, PointsBecomeWholePixelsAtNinetySixDpi) {
    for (const auto& [points, pixels] :
         {std::pair{18.0, 24}, std::pair{7.5, 10}, std::pair{8.25, 11}, std::pair{0.0, 1}}) {
        EXPECT_EQ(chooseFont(FontSpec{"Arial", points, false}).pixelHeight, pixels) << points;
    }
}

TEST(Win32Fonts, EachSpecIsOneFontMadeAsChosen) {
    const FontSpec spec{"D4 Urodovov", 18, false};
    const HFONT font = programFont(spec);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(programFont(spec), font) << "made once";
    EXPECT_NE(programFont(FontSpec{"D4 Urodovov", 18, true}), font);
    EXPECT_NE(programFont(FontSpec{"D4 Urodovov", 12, false}), font);

    LOGFONTW made{};
    ASSERT_EQ(::GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
    const FontChoice choice = chooseFont(spec);
    EXPECT_EQ(std::wstring(made.lfFaceName), choice.face);
    EXPECT_EQ(made.lfHeight, -24);
    EXPECT_EQ(made.lfWeight, FW_BOLD);

    // What the system made of it is the face chosen.
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ before = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::DeleteDC(dc);
    EXPECT_EQ(std::wstring(face), choice.face);
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 24) << "24 pixels of character";
}

TEST(Win32TextMeasurer, SizesFollowTextFaceWeightAndPoints) {
    Win32TextMeasurer measurer;
    const std::string text = "Markets rally as rates hold";
    const TextExtent plain = measurer.measure(text, {"Arial", 10, false});
    const TextExtent bold = measurer.measure(text, {"Arial", 10, true});
    const TextExtent narrow = measurer.measure(text, {"Arial Narrow", 10, false});
    const TextExtent large = measurer.measure(text, {"Arial", 18, false});
    const TextExtent empty = measurer.measure("", {"Arial", 10, false});

    EXPECT_GT(plain.width, 0);
    EXPECT_GT(bold.width, plain.width);
    if (chooseFont({"Arial Narrow", 10, false}).face != chooseFont({"Arial", 10, false}).face) {
        EXPECT_LT(narrow.width, plain.width);
    }
    EXPECT_GT(large.width, plain.width * 1.5);
    EXPECT_GT(large.height, plain.height * 1.5);
    // A line of 10 points (13 pixels of character) is a little taller than its characters.
    EXPECT_GE(plain.height, 13.0);
    EXPECT_LT(plain.height, 20.0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, plain.height);
    // Longer text is wider by the added text's width.
    EXPECT_NEAR(measurer.measure(text + text, {"Arial", 10, false}).width, 2 * plain.width, 1.0);
}

TEST(Win32TextMeasurer, TextIsMeasuredAsTheCharactersItsUtf8Spells) {
    Win32TextMeasurer measurer;
    const FontSpec font{"Arial", 12, false};
    // One e with an acute accent is as wide as an e, not as the two bytes it takes.
    const double accented = measurer.measure("Caf\xc3\xa9", font).width;
    const double plain = measurer.measure("Cafe", font).width;
    const double oneMore = measurer.measure("Cafee", font).width;
    EXPECT_NEAR(accented, plain, 1.0);
    EXPECT_LT(accented, oneMore);
}

} // namespace
} // namespace ticker
