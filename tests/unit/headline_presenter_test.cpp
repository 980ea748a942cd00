/*
 * Checks the bar's presenter functions against a fake text measurer: the headline band's width for
 * a given inner width, docking on the work area's bottom edge, the headline's and description's
 * fonts, colours and places, and the covers over both bands. Each test starts from a fresh
 * BarModel tied to the fixture's measurer. Tests that show text call fit first, which applies the
 * colour scheme and font names, sizes the headline strip to the inner width and lays the covers.
 * Expected sizes are worked out by hand from the measurer's per-character widths.
 */
#include "window/headline_presenter.h"

#include "platform/product.h"
#include "tests/support/fakes.h"
#include "window/bar_scheme.h"
#include "window/work_area.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

using enum ElementId;

/// A bar model with the start-up colours and fonts, its band fitted to `innerWidth`.
class Presenter : public ::testing::Test {
  protected:
    // The order matters as written: colours and font names go on first, then the strip is fitted
    // to the inner width, and the covers are laid last over the bands just sized.
    void fit(double innerWidth) {
        applyColourScheme(scheme, model);
        setFontNames(scheme);
        fitHeadlineStrip(model, innerWidth);
        coverBands(model);
    }
    // The fake measurer: 0.6 x points per character, 0.45 in the narrow face, x 1.1 bold.
    test::FakeTextMeasurer text;
    // The model is built from `text`, which is declared just above it, so the measurer already
    // exists when the model is built.
    BarModel model{text};
    BarScheme scheme;
};

TEST_F(Presenter, TheBandRunsFromTheNamePlateToTheBarsRightEdge) {
    // The band is the inner width less 65, the name plate: 1280 gives 1215 and 800.5 gives 735.5,
    // and an inner width of exactly 65 leaves a band of 0.
    const std::pair<double, double> cases[] = {{1280, 1215}, {1024, 959}, {800.5, 735.5}, {65, 0}};
    for (const auto& [inner, band] : cases) {
        EXPECT_DOUBLE_EQ(headlineBandWidth(model, inner), band) << "inner width " << inner;
    }
}

TEST_F(Presenter, TheBarDocksOnTheWorkAreasBottomEdge) {
    test::FakeAppServices app;
    const struct {
        const char* name;
        PixelRect area;
        bool collapsed;
        BarGeometry docked;
    } cases[] = {
        {"a whole screen", {0, 0, 1280, 1024}, false, {0, 957 * 15, 1280 * 15, 67 * 15}},
        {"a taskbar below and on the left",
         {48, 0, 1280, 984},
         false,
         {48 * 15, 917 * 15, 1232 * 15, 67 * 15}},
        {"collapsed keeps its width",
         {48, 0, 1280, 984},
         true,
         {48 * 15, 917 * 15, 65 * 15, 67 * 15}},
    };
    for (const auto& c : cases) {
        app.area = c.area;
        // Each case builds a new WorkArea, so it reads only the area set on `app` for that case.
        WorkArea area;
        area.GetWorkArea(app);
        // Geometry comes back as pixels times 15. For the whole screen, top = 1024 - 67 = 957 and
        // width = 1280. With a taskbar, left = 48, width = 1280 - 48 = 1232 and top = 984 - 67 =
        // 917. Collapsed, the width is the 65 passed in.
        EXPECT_EQ(dockedBar(area, 65 * 15, 67 * 15, c.collapsed), c.docked) << c.name;
    }
}

TEST_F(Presenter, TheHeadlinesColoursFollowBreakingNewsAndItsFontShrinksToTheBand) {
    // 665 - 65 leaves a 600-pixel band, the width the headline font has to fit.
    fit(665); // a 600-pixel band
    const struct {
        const char* name;
        std::string text;
        bool breaking;
        double points;
        Colour fore, back, band;
    } cases[] = {
        {"a short story", "SHORT", false, 18, kWhite, kBarColour, kBarColour},
        {"60 letters: 612 pixels at 17 points, 576 at 16", std::string(60, 'T'), false, 16, kWhite,
         kBarColour, kBarColour},
        {"far too long: the floor", std::string(500, 'T'), false, kSmallestPoints, kWhite,
         kBarColour, kBarColour},
        {"the banner", "BREAKING NEWS", true, 18, kBarColour, kWhite, kWhite},
    };
    for (const auto& c : cases) {
        showHeadline(model, scheme, c.text, c.breaking);
        const Element& label = model[Headline];
        // With 0.6 x points per character, 60 letters take 60 x 0.6 x 17 = 612 pixels, over 600,
        // but 576 at 16, so 16 points is chosen. 500 letters fit at no size, so the size stops at
        // kSmallestPoints.
        EXPECT_EQ(label.font.points, c.points) << c.name;
        EXPECT_EQ(label.font.name, kHeadlineFont) << c.name;
        // Breaking news swaps the colours, bar colour on white, and the band's fill turns white
        // with them.
        EXPECT_EQ(label.fore, c.fore) << c.name;
        EXPECT_EQ(label.back, c.back) << c.name;
        EXPECT_EQ(model[HeadlineBand].fill, c.band) << c.name;
        EXPECT_EQ(label.left, 69) << c.name;
        // The headline sits at x 69, centred on y 23 whatever the chosen size makes its height.
        EXPECT_EQ(label.top, 23 - label.height / 2) << c.name;
    }
    // After all four cases, the banner included, the headline cover is still in the bar colour.
    EXPECT_EQ(model[HeadlineCover].fill, kBarColour) << "breaking news leaves the cover's colour";
}

TEST_F(Presenter, AmpersandsAreShownAsTheyStand) {
    fit(1280);
    showHeadline(model, scheme, "AT&T & CO", false);
    // The caption is stored so that the label shows each ampersand exactly as it stands in the
    // story's text.
    EXPECT_EQ(labelText(model[Headline].caption), "AT&T & CO");
}

TEST_F(Presenter, TheDescriptionIsBoldAbove800PixelsAndNarrowsWhenTooLong) {
    const struct {
        const char* name;
        double inner;
        std::size_t letters;
        const char* face;
        double points;
        bool bold;
    } cases[] = {
        {"short, 800 wide", 800, 10, kDescriptionFont, 10, false},
        {"short, 801 wide", 801, 10, kDescriptionFont, 10, true},
        {"fits the band in the regular face", 665, 100, kDescriptionFont, 10, false},
        {"too long: the narrow face at 10 points", 665, 120, kNarrowDescriptionFont, 10, false},
        {"longer: the narrow face shrinks", 665, 200, kNarrowDescriptionFont, 6, false},
    };
    for (const auto& c : cases) {
        fit(c.inner);
        // At 665 the band is 600 wide. 100 letters take 100 x 0.6 x 10 = 600, which fits in the
        // regular face. 120 letters take 720, so the narrow face is used: 120 x 0.45 x 10 = 540.
        // For 200 letters, 200 x 0.45 x points must stay within 600, so the size falls to 6. Bold
        // depends only on the inner width being over 800.
        showDescription(model, scheme, std::string(c.letters, 'd'), c.inner);
        const Element& label = model[Description];
        EXPECT_EQ(label.font.name, c.face) << c.name;
        EXPECT_EQ(label.font.points, c.points) << c.name;
        EXPECT_EQ(label.font.bold, c.bold) << c.name;
        EXPECT_EQ(label.left, 70) << c.name;
        // The description is centred on y 56, ten pixels below the band's top at 46, then raised
        // one pixel.
        EXPECT_EQ(label.top, 46 + 10 - label.height / 2 - 1) << c.name;
    }
}

TEST_F(Presenter, TheCoversLieOverBothBands) {
    fit(1280);
    model.setWidth(HeadlineCover, 1);
    model.setHeight(DescriptionCover, 1);
    // The widths and heights spoiled just above are set back: the headline cover spans the 1215
    // band and 46 rows, and the description cover runs from 46 to 5 pixels past the bar's 67-pixel
    // height.
    coverBands(model);
    EXPECT_EQ(model[HeadlineCover].width, 1215);
    EXPECT_EQ(model[HeadlineCover].height, 46);
    EXPECT_EQ(model[DescriptionCover].top, 46);
    EXPECT_EQ(model[DescriptionCover].height, 67 - 46 + 5);
    // Both story labels get the hand pointer and the same tool tip.
    setStoryPointers(model);
    for (const ElementId label : {Headline, Description}) {
        EXPECT_EQ(model[label].pointer, ElementPointer::Hand);
        EXPECT_EQ(model[label].toolTip, "Click for Full Story");
    }
}

} // namespace
} // namespace ticker
