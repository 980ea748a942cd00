/*
 * Checks the Qt font layer: each face the program asks for is drawn in a chosen installed face,
 * point sizes become the same pixel size whatever the device's resolution, and QtTextMeasurer's
 * extents grow and shrink with the text, face, weight and size. Every font here is built through
 * makeFont, so face substitution and resolution handling are tested together.
 */
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text_measurer.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ticker {
namespace {

TEST(Fonts, TheProgramsFontsAreDrawnInChosenInstalledFaces) {
    struct Case {
        const char* asked;
        const char* drawn;
        bool alwaysBold; ///< the headline's stand-in is a sans in bold
    };
    for (const Case& c : {Case{"Arial", "Liberation Sans", false},
                          Case{"Arial Narrow", "Liberation Sans Narrow", false},
                          Case{"D4 Urodovov", "DejaVu Sans", true},
                          Case{"MS Sans Serif", "Liberation Sans", false}}) {
        // Every case is tried plain and bold. A face marked alwaysBold must come out bold even
        // when plain was asked for.
        for (const bool bold : {false, true}) {
            const QFont font = makeFont(FontSpec{c.asked, 10, bold}, defaultFontDpi());
            const QFontInfo info(font);
            EXPECT_EQ(info.family().toStdString(), c.drawn) << c.asked;
            EXPECT_EQ(info.bold(), bold || c.alwaysBold) << c.asked;
        }
    }
}

TEST(Fonts, SubstitutesAreOnlyInstalledFaces) {
    EXPECT_EQ(installedFaces({"No Such Face", "DejaVu Sans"}), QStringList{"DejaVu Sans"});
    EXPECT_TRUE(substitutesFor("Some Other Font").isEmpty());
    // The lookup ignores case, so lower-case "arial" still finds its substitute. value(0) gives an
    // empty string on an empty list, so a missing substitute fails the check instead of crashing.
    EXPECT_EQ(substitutesFor("arial").value(0), "Liberation Sans");
}

TEST(Fonts, PointsBecomePixelsAtNinetySixDpiOnAnyDevice) {
    // 18 points are 24 pixels, and 7.5 points 10 pixels, whatever the device's
    // resolution: the same text is as high on each.
    for (const auto& [points, pixels] : {std::pair{18.0, 24}, std::pair{7.5, 10}}) {
        std::vector<double> heights;
        for (const double dpi : {72.0, 96.0, 144.0}) {
            QImage device(10, 10, QImage::Format_RGB32);
            // Converts dots per inch to dots per metre, rounded to a whole number. For example, 96
            // dpi is 3779.5, which rounds to 3780, and that reads back as 96.012 dpi. The
            // assertion needs fontDpiOf to return exactly 96 from it.
            const int dotsPerMetre = static_cast<int>(dpi / 0.0254 + 0.5);
            device.setDotsPerMeterX(dotsPerMetre);
            device.setDotsPerMeterY(dotsPerMetre);
            ASSERT_EQ(fontDpiOf(device), dpi);
            // Binding the font to the device makes Qt size it for that device's resolution.
            // makeFont's use of fontDpiOf is what keeps the pixel size fixed across the three
            // devices.
            const QFont font(makeFont(FontSpec{"Arial", points, false}, fontDpiOf(device)),
                             &device);
            EXPECT_EQ(QFontInfo(font).pixelSize(), pixels) << dpi << " dpi, " << points << " pt";
            heights.push_back(QFontMetricsF(font, &device).height());
        }
        EXPECT_DOUBLE_EQ(heights[0], heights[1]);
        EXPECT_DOUBLE_EQ(heights[1], heights[2]);
    }
}

TEST(QtTextMeasurer, SizesFollowTextFaceWeightAndPoints) {
    QtTextMeasurer measurer;
    const std::string text = "Markets rally as rates hold";
    const TextExtent plain = measurer.measure(text, {"Arial", 10, false});
    const TextExtent bold = measurer.measure(text, {"Arial", 10, true});
    const TextExtent narrow = measurer.measure(text, {"Arial Narrow", 10, false});
    const TextExtent large = measurer.measure(text, {"Arial", 18, false});
    const TextExtent empty = measurer.measure("", {"Arial", 10, false});

    EXPECT_GT(plain.width, 0);
    EXPECT_GT(bold.width, plain.width);
    EXPECT_LT(narrow.width, plain.width);
    EXPECT_GT(large.width, plain.width);
    EXPECT_GT(large.height, plain.height);
    // A line of 10 points (13.3 pixels) is a little taller than its characters.
    EXPECT_GT(plain.height, 13.0);
    EXPECT_LT(plain.height, 20.0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, plain.height);
    // Longer text is wider by the added text's width.
    const TextExtent longer = measurer.measure(text + text, {"Arial", 10, false});
    // One pixel of slack covers rounding where the two copies meet.
    EXPECT_NEAR(longer.width, 2 * plain.width, 1.0);
}

} // namespace
} // namespace ticker
