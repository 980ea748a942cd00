#include "tests/contract/bar_window_contract.h"

#include "tests/contract/contract_platform.h"
#include "window/bar_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ticker::test {
namespace {

/// Records the keys the bar reports; its mouse and close events are not looked at here.
class KeyEvents : public BarEvents {
  public:
    std::vector<std::string> keys;

    void mouseDown(double, double, std::int16_t, std::int16_t) override {}
    void mouseUp(double, double, std::int16_t, std::int16_t) override {}
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t keyCode, std::int16_t shift) override {
        keys.push_back(std::to_string(keyCode) + " " + std::to_string(shift));
    }
    void systemClose() override {}
};

class BarWindowContract : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = probe->cannotTest();
        if (!why.empty()) {
            GTEST_SKIP() << platformName() << ": " << why;
        }
    }

    /// The colour `picture` (a picture of the bar) shows in the middle of the logical pixel
    /// (x, y).
    Colour seen(const BarPicture& picture, double x, double y) const {
        const double scale = probe->scale();
        return picture.at(static_cast<int>(std::floor((x + 0.5) * scale)),
                          static_cast<int>(std::floor((y + 0.5) * scale)));
    }
    /// `logical` pixels in the pixels of the pictures of the bar.
    int screenPixels(double logical) const {
        return static_cast<int>(std::lround(logical * probe->scale()));
    }

    /// Tells the window of the model's change, as the program does after each handler, and
    /// waits until it shows the bar as a whole new paint draws it. On a time-out, says where
    /// the two differ first.
    ::testing::AssertionResult showsTheWholeBar() {
        probe->window().modelChanged();
        const BarPicture expected = probe->wholePaint();
        BarPicture shown;
        if (runEventsUntil([&] {
                shown = probe->shown();
                return shown == expected;
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << platformName() << " shows " << firstDifference(shown, expected)
               << " in a whole paint";
    }

    std::unique_ptr<TextMeasurer> measurer = makeTextMeasurer();
    BarModel model{*measurer};
    KeyEvents events;
    std::unique_ptr<BarWindowProbe> probe = makeBarWindowProbe(model, events);
};

TEST_F(BarWindowContract, PaintsTheModelBackToFront) {
    using enum ElementId;
    const Colour background = rgb(20, 56, 104);
    const Colour band = rgb(200, 0, 0);
    const Colour cover = rgb(0, 200, 0);
    const Colour labelBack = rgb(0, 0, 200);
    model.setBackground(background);
    model.setWidth(HeadlineBand, 300); // x 65 to 365
    model.setFill(HeadlineBand, band);
    model.setFill(HeadlineCover, cover); // x 65 to 181, drawn last
    model.setCaption(Headline, "HEADLINE");
    model.setFont(Headline, FontSpec{"D4 Urodovov", 18, false});
    model.setLeft(Headline, 150);
    model.setTop(Headline, 5);
    model.setBack(Headline, labelBack);
    model.setFore(Headline, kWhite);
    const Element& label = model[Headline];
    ASSERT_GT(label.width, 60);
    probe->window().modelChanged();
    // The window repaints by itself once it is told of the change.
    ASSERT_TRUE(runEventsUntil([&] { return probe->paintedRevision() == model.revision(); }));

    const BarPicture image = probe->shown();
    ASSERT_EQ(image.width, screenPixels(400));
    ASSERT_EQ(image.height, screenPixels(67));
    EXPECT_EQ(seen(image, 390, 60), background) << "the window's background";
    EXPECT_EQ(seen(image, 100, 20), cover) << "the cover lies over the label";
    EXPECT_EQ(seen(image, 160, 10), cover);
    const int labelRight = static_cast<int>(150 + label.width);
    EXPECT_EQ(seen(image, labelRight + 3, 20), band) << "the band beside the label";
    EXPECT_EQ(seen(image, 185, 6), labelBack) << "the label's own background";
    int white = 0;
    for (int y = screenPixels(5); y < screenPixels(5 + label.height); ++y) {
        for (int x = screenPixels(182); x < screenPixels(labelRight); ++x) {
            const Colour c = image.at(x, y);
            white += redOf(c) > 200 && greenOf(c) > 200 && blueOf(c) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 30) << "the text in the label's fore colour";

    // The pictures, pixel for pixel where the screen shows them at their own size (one or two
    // of the screen's pixels to the logical pixel); scaled otherwise, at least not left out.
    const BarPicture logo = probe->programPicture("logo");
    const BarPicture plate = probe->programPicture("nameplate");
    if (logo.width == screenPixels(67)) {
        const int at = screenPixels(1);
        EXPECT_EQ(image.at(50 * at, 20 * at), logo.at(50 * at, 20 * at)) << "the logo at its place";
        EXPECT_EQ(image.at(12 * at, 40 * at), logo.at(12 * at, 40 * at));
        ASSERT_EQ(plate.width, screenPixels(65));
        EXPECT_EQ(image.at(30 * at, 55 * at), plate.at(30 * at, 10 * at))
            << "the name plate below it";
    } else {
        EXPECT_NE(seen(image, 50, 20), background) << "the logo at its place";
        EXPECT_NE(seen(image, 30, 55), background) << "the name plate below it";
    }

    // Hidden elements are not painted: the background shows where they were.
    model.setBackground(rgb(1, 2, 3));
    for (const ElementId id : {Logo, CollapseButton, ExpandButton}) {
        model.setVisible(id, false);
    }
    probe->window().modelChanged();
    ASSERT_TRUE(runEventsUntil([&] { return probe->paintedRevision() == model.revision(); }));
    const BarPicture hidden = probe->shown();
    EXPECT_EQ(seen(hidden, 5, 5), rgb(1, 2, 3));
    EXPECT_EQ(seen(hidden, 50, 20), rgb(1, 2, 3));
}

TEST_F(BarWindowContract, AfterAnyChangeTheWindowShowsTheBarAsAWholePaintDrawsIt) {
    // The window repaints only where elements changed, and a view may keep the bar under the
    // wipe's covers to copy from; whatever changes, it shows what a window that never saw the
    // bar before shows. Meanwhile the system has a corner of the bar painted afresh, as while
    // a handler waits for a download: that paint is no reason to leave the rest as it was.
    using enum ElementId;
    struct Case {
        const char* name;
        std::function<void(BarModel&)> change;
    };
    const Case cases[] = {
        {"the headline's text", [](BarModel& m) { m.setCaption(Headline, "NEW HEADLINE"); }},
        {"the description's font",
         [](BarModel& m) {
             m.setFont(Description, FontSpec{"Arial", 12, true});
         }},
        {"the headline's colours",
         [](BarModel& m) {
             m.setFore(Headline, rgb(200, 0, 0));
             m.setBack(Headline, kWhite);
         }},
        {"the band's colour", [](BarModel& m) { m.setFill(HeadlineBand, kWhite); }},
        {"the window's background", [](BarModel& m) { m.setBackground(rgb(0, 90, 0)); }},
        {"collapse traded for expand",
         [](BarModel& m) {
             m.setVisible(CollapseButton, false);
             m.setVisible(ExpandButton, true);
         }},
        {"the description moved", [](BarModel& m) { m.setLeft(Description, 150.5); }},
        {"a cover moved", [](BarModel& m) { m.setTop(HeadlineCover, 20); }},
        {"a cover moved by a wipe's tick",
         [](BarModel& m) {
             m.setTop(HeadlineCover, 24);
             m.setHeight(HeadlineCover, 22);
             m.setLeft(DescriptionCover, 105);
             m.setWidth(DescriptionCover, 106);
         }},
        {"a cover hidden", [](BarModel& m) { m.setVisible(DescriptionCover, false); }},
        {"the headline over the description's cover",
         [](BarModel& m) {
             m.setVisible(DescriptionCover, true);
             m.setTop(Headline, 30);
             m.setLeft(DescriptionCover, 100);
             m.setWidth(DescriptionCover, 250);
         }},
    };
    model.setWidth(HeadlineBand, 335);
    model.setCaption(Headline, "HEADLINE");
    model.setFont(Headline, FontSpec{"D4 Urodovov", 18, false});
    model.setLeft(Headline, 80);
    model.setCaption(Description, "The description of the story");
    model.setFont(Description, FontSpec{"Arial", 10, true});
    model.setLeft(Description, 90);
    model.setTop(Description, 50);
    ASSERT_TRUE(showsTheWholeBar()) << "before the changes";
    for (const Case& c : cases) {
        c.change(model);
        probe->paintCornerNow();
        EXPECT_TRUE(showsTheWholeBar()) << c.name;
    }

    // Over the cover, the label is on top: its background below the capitals.
    const Element& label = model[Headline];
    const int x = static_cast<int>(label.left + label.width) - 2;
    const int y = static_cast<int>(label.top + label.height) - 1;
    ASSERT_GE(y, model[DescriptionCover].top);
    ASSERT_GE(x, model[HeadlineCover].left + model[HeadlineCover].width); // beside the other cover
    EXPECT_EQ(seen(probe->shown(), x, y), kWhite)
        << "the headline's background over the description's cover";
}

TEST_F(BarWindowContract, ToolTipAndPointerFollowTheElementUnderTheMouse) {
    using enum ElementId;
    model.setCaption(Headline, "HEADLINE");
    model.setToolTip(Headline, "Click for Full Story");
    model.setPointer(Headline, ElementPointer::Hand);
    model.setLeft(Headline, 200);
    model.setCaption(Description, "Description");
    model.setLeft(Description, 200);
    model.setTop(Description, 48);
    probe->window().modelChanged();
    probe->window().setMousePointer(MousePointer::SizeAll);

    struct Case {
        double x;
        double y;
        const char* toolTip;
        SeenPointer pointer;
    };
    const Case cases[] = {
        {5, 5, "Collapse", SeenPointer::ProgramHand},
        {20, 5, "Minimise", SeenPointer::ProgramHand},
        {35, 5, "Close", SeenPointer::ProgramHand},
        {50, 20, "Settings...", SeenPointer::ProgramHand},
        {30, 55, "Visit the Vornic Website...", SeenPointer::ProgramHand},
        {205, 10, "Click for Full Story", SeenPointer::ProgramHand},
        {205, 52, "", SeenPointer::Arrow},   // a label with the default pointer
        {100, 20, "", SeenPointer::SizeAll}, // a filled rectangle: the surface
        {390, 30, "", SeenPointer::SizeAll}, // the bare surface
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe->toolTipAt(c.x, c.y), c.toolTip) << c.x << "," << c.y;
        EXPECT_EQ(probe->pointerAt(c.x, c.y), c.pointer) << c.x << "," << c.y;
    }
    probe->window().setMousePointer(MousePointer::Default);
    EXPECT_EQ(probe->pointerAt(390, 30), SeenPointer::Arrow);
}

TEST_F(BarWindowContract, OfTheKeysTheProgramHearsAReleasedF1WithItsShiftMask) {
    using namespace shift_mask;
    struct Case {
        const char* name;
        ContractKey key;
        std::int16_t shift;
        std::vector<std::string> heard; ///< "CODE SHIFT"
    };
    const Case cases[] = {
        {"Shift+Ctrl+Alt+F1", ContractKey::F1, Shift | Ctrl | Alt, {"112 7"}},
        {"F1 alone", ContractKey::F1, 0, {"112 0"}},
        {"Ctrl+F1", ContractKey::F1, Ctrl, {"112 2"}},
        {"Shift+Ctrl+Alt+F2: a key the program does not read",
         ContractKey::F2,
         Shift | Ctrl | Alt,
         {}},
        {"Ctrl+A", ContractKey::A, Ctrl, {}},
    };
    for (const Case& c : cases) {
        events.keys.clear();
        probe->releaseKey(c.key, c.shift);
        EXPECT_EQ(events.keys, c.heard) << c.name;
    }
}

} // namespace
} // namespace ticker::test
