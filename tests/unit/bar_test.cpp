/*
 * Tests the ticker bar's model, colour scheme, controls and reveal wipe against fake text
 * measuring, a fake window and a virtual clock. BarModel holds the elements whose geometry,
 * visibility, pointers and tooltips drive hit testing and pointer lookup. BarControls reads that
 * model and the work area to route presses, releases, moves and keys to window actions or to the
 * command callbacks. RevealWipe shrinks two cover shapes on a timer tick. The Controls fixture
 * docks a 67 px bar against a work area in twips at 15 per pixel, and the Wipe fixture runs the
 * wipe to its end.
 */
#include "settings/settings.h"
#include "tests/support/fakes.h"
#include "tests/support/virtual_clock.h"
#include "window/bar_controls.h"
#include "window/bar_model.h"
#include "window/bar_pointer.h"
#include "window/bar_scheme.h"
#include "window/headline_presenter.h"
#include "window/reveal_wipe.h"
#include "window/work_area.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

using test::FakeBarWindow;
using test::FakeTextMeasurer;

// The cases expect the topmost element to win where elements overlap: the collapse button's 10 px
// square and the minimise and close buttons sit over the logo. Band points return nothing, so
// shapes never take a press.
TEST(BarModel, HitTestFollowsTheDrawingOrder) {
    FakeTextMeasurer text;
    BarModel model(text);
    fitHeadlineStrip(model, 1280);
    model.setCaption(ElementId::Headline, "HEADLINE");
    model.setLeft(ElementId::Headline, 69);
    model.setTop(ElementId::Headline, 5);

    using enum ElementId;
    // The case {66, 45} expects nothing just past the name plate's right edge, while {64, 45} is
    // still inside it.
    const std::pair<std::pair<double, double>, std::optional<ElementId>> cases[] = {
        {{5, 5}, CollapseButton},
        {{0, 0}, CollapseButton},
        {{9.9, 9.9}, CollapseButton},
        {{10, 5}, Logo},
        {{17, 3}, MinimiseButton},
        {{32, 9}, CloseButton},
        {{50, 20}, Logo},
        {{66, 44}, Logo},
        {{64, 45}, NamePlate},
        {{66, 45}, std::nullopt},
        {{64, 66}, NamePlate},
        {{65, 50}, std::nullopt}, // description band: a shape
        {{70, 10}, Headline},
        {{600, 40}, std::nullopt}, // headline band: a shape
        {{1279, 66}, std::nullopt},
    };
    for (const auto& [point, expected] : cases) {
        EXPECT_EQ(model.hitTest(point.first, point.second), expected)
            << point.first << ", " << point.second;
    }
    // Hidden elements drop out of hit testing, so the expand button answers at the same point once
    // it is the visible one.
    model.setVisible(CollapseButton, false);
    model.setVisible(ExpandButton, true);
    EXPECT_EQ(model.hitTest(5, 5), ExpandButton);
}

// The surface pointer is passed in, so one table checks element pointers, element tooltips and the
// surface's own pointer together.
TEST(BarModel, PointerAndToolTipFollowTheElementThatTakesAPress) {
    FakeTextMeasurer text;
    BarModel model(text);
    using enum ElementId;
    model.setCaption(Headline, "HEADLINE");
    model.setToolTip(Headline, "Click for Full Story");
    model.setPointer(Headline, ElementPointer::Hand);
    model.setLeft(Headline, 200);
    model.setCaption(Description, "Description");
    model.setLeft(Description, 200);
    model.setTop(Description, 48);
    struct Case {
        double x, y;
        std::optional<ElementId> tipped;
        const char* toolTip;
        PointerShape pointer; ///< with the surface's pointer the four-headed arrow
    };
    // Only elements that take a press return a tooltip element; labels and filled rectangles
    // return none and an empty tip.
    const Case cases[] = {
        {5, 5, CollapseButton, "Collapse", PointerShape::Hand},
        {35, 5, CloseButton, "Close", PointerShape::Hand},
        {50, 20, Logo, "Settings...", PointerShape::Hand},
        {30, 55, NamePlate, "Visit the Vornic Website...", PointerShape::Hand},
        {205, 10, Headline, "Click for Full Story", PointerShape::Hand},
        {205, 52, std::nullopt, "", PointerShape::Arrow},   // a label with the default pointer
        {100, 20, std::nullopt, "", PointerShape::SizeAll}, // a filled rectangle: the surface
        {390, 30, std::nullopt, "", PointerShape::SizeAll}, // the bare surface
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolTipElementAt(model, c.x, c.y), c.tipped) << c.x << "," << c.y;
        EXPECT_EQ(toolTipAt(model, c.x, c.y), c.toolTip) << c.x << "," << c.y;
        EXPECT_EQ(pointerAt(model, MousePointer::SizeAll, c.x, c.y), c.pointer)
            << c.x << "," << c.y;
    }
    // With the surface set to the default or a custom pointer, the bare surface shows the plain
    // arrow, not the four-headed arrow.
    EXPECT_EQ(pointerAt(model, MousePointer::Default, 390, 30), PointerShape::Arrow);
    EXPECT_EQ(pointerAt(model, MousePointer::Custom, 390, 30), PointerShape::Arrow);
    // Setting a label to the surface pointer makes it show whatever pointer the surface has.
    model.setPointer(Description, ElementPointer::Surface);
    EXPECT_EQ(pointerAt(model, MousePointer::SizeAll, 205, 52), PointerShape::SizeAll)
        << "a label that shows the surface's pointer";
}

// The fake measurer gives 6 px a character for this font, and a line height of 20 px at size 10.
TEST(BarModel, LabelsSizeThemselvesAndChangesAdvanceTheRevision) {
    FakeTextMeasurer text;
    BarModel model(text);
    const auto before = model.revision();
    model.setFont(ElementId::Headline, FontSpec{"Arial", 10, false});
    model.setCaption(ElementId::Headline, "A && B"); // shows as "A & B": 5 characters
    // The doubled ampersand counts once, so the measured width is 5 × 6.0 = 30.
    EXPECT_DOUBLE_EQ(model[ElementId::Headline].width, 5 * 6.0);
    EXPECT_DOUBLE_EQ(model[ElementId::Headline].height, 20);
    const auto after = model.revision();
    EXPECT_GT(after, before);
    // Setting the same caption again, and a fill equal to the current one, must leave the revision
    // where it was.
    model.setCaption(ElementId::Headline, "A && B");
    model.setFill(ElementId::HeadlineCover, model[ElementId::HeadlineCover].fill);
    EXPECT_EQ(model.revision(), after) << "setting a value it has changes nothing";
}

// The scheme fills the headline band and the headline label's back with the bar colour, and the
// description cover and model background with a second colour.
TEST(BarScheme, StartUpColoursAndHeadlineStrip) {
    FakeTextMeasurer text;
    BarModel model(text);
    BarScheme scheme;
    applyColourScheme(scheme, model);
    setFontNames(scheme);
    fitHeadlineStrip(model, 1280);
    EXPECT_EQ(scheme.BarColour, rgb(15, 32, 63));
    EXPECT_EQ(scheme.HeadlineFontName, "D4 Urodovov");
    EXPECT_EQ(scheme.DescriptionFontName, "Arial");
    EXPECT_EQ(model[ElementId::HeadlineBand].fill, rgb(15, 32, 63));
    EXPECT_EQ(model[ElementId::Headline].back, rgb(15, 32, 63));
    EXPECT_EQ(model[ElementId::DescriptionCover].fill, rgb(20, 56, 104));
    EXPECT_EQ(model.background(), rgb(20, 56, 104));
    // fitHeadlineStrip starts the strip 65 px in, so a 1280 px width leaves a band 1280 − 65 =
    // 1215 px wide.
    EXPECT_EQ(model[ElementId::HeadlineBand].width, 1215);
    EXPECT_EQ(model[ElementId::Headline].left, 65);
    EXPECT_EQ(model[ElementId::Description].left, 65);
}

// The fake work area is in pixels while the bar is placed in twips at 15 per pixel, so a 67 px bar
// is 1005 twips high.
class Controls : public ::testing::Test {
  protected:
    Controls() {
        app.area = PixelRect{60, 0, 1280, 994}; // a 60 px taskbar on the left, 30 px at the bottom
        workArea.GetWorkArea(app);
        // Docks the bar at the work area's left edge, full work-area width, with its bottom on the
        // work area's bottom.
        bar.move(workArea.WorkAreaLeft(), workArea.dockedTop(1005), workArea.WorkAreaWidth(), 1005);
    }
    // The move loop shifts the window by dx, dy twips, and the press starts it so the controls can
    // snap the result.
    void dragBy(std::int32_t dx, std::int32_t dy) {
        bar.drag = [dx, dy](FakeBarWindow& w) { w.move(w.x + dx, w.y + dy, w.w, w.h); };
        controls.Form_MouseDown();
    }

    test::FakeAppServices app;
    FakeTextMeasurer text;
    BarModel model{text};
    FakeBarWindow bar;
    WorkArea workArea;
    SettingsValues settings{true, 6, 12, true, true};
    std::vector<std::string> commands;
    // Each callback appends its name to commands, so tests compare the list of calls and their
    // order.
    BarControls controls{bar, model, workArea, settings,
                         BarControls::Commands{[this] { commands.push_back("settings"); },
                                               [this] { commands.push_back("home"); },
                                               [this] { commands.push_back("story"); },
                                               [this] { commands.push_back("test"); },
                                               [this] { commands.push_back("unload"); }}};
};

// The snap limit is 10 px, which is 150 twips; 165 twips is 11 px and stays put.
TEST_F(Controls, DragSnapsEachEdgeWithinTenPixels) {
    const std::int32_t dockedLeft = 900;
    // The docked top is the work-area bottom, 994 px, less the 67 px bar, in twips: 927 × 15 =
    // 13905.
    const std::int32_t dockedTop = (994 - 67) * 15;
    struct Case {
        std::int32_t dx, dy;
        std::int32_t left, top;
        bool away; ///< left off its docked place
    };
    // The two axes snap on their own: 100 twips down (under 7 px) snaps while a 200 px move right
    // stays, and 45 twips (3 px) snaps left while 300 px up stays.
    const Case cases[] = {
        {150, 0, dockedLeft, dockedTop, false},          // 10 px right: snaps
        {-150, 0, dockedLeft, dockedTop, false},         // 10 px left: snaps
        {165, 0, dockedLeft + 165, dockedTop, true},     // 11 px: stays
        {0, -150, dockedLeft, dockedTop, false},         // 10 px above: snaps down
        {0, 150, dockedLeft, dockedTop, false},          // 10 px below: snaps up
        {0, -165, dockedLeft, dockedTop - 165, true},    // 11 px above: stays
        {3000, 100, dockedLeft + 3000, dockedTop, true}, // far right, near the bottom: down only
        {45, -4500, dockedLeft, dockedTop - 4500, true}, // near the left, far up: left only
    };
    for (const Case& c : cases) {
        // Each case starts from the docked place, so one case's outcome cannot affect the next.
        bar.move(dockedLeft, dockedTop, bar.w, bar.h);
        dragBy(c.dx, c.dy);
        EXPECT_EQ(bar.x, c.left) << c.dx << ", " << c.dy;
        EXPECT_EQ(bar.y, c.top) << c.dx << ", " << c.dy;
        EXPECT_EQ(controls.draggedAway(), c.away) << c.dx << ", " << c.dy;
        EXPECT_FALSE(controls.dragging());
    }
    // The program docks the bar again: it is at its docked place once more.
    controls.markDocked();
    EXPECT_FALSE(controls.draggedAway());
    // The drag is under way while the move loop runs.
    bar.drag = [this](FakeBarWindow&) { EXPECT_TRUE(controls.dragging()); };
    controls.Form_MouseDown();
}

// Moveable is read at each call, so switching it between calls changes the next press and move at
// once.
TEST_F(Controls, APressDoesNothingWhenTheBarMayNotMove) {
    settings.Moveable = false;
    // With moving off, the press runs no move loop, so x stays at the docked 900 twips (60 px).
    dragBy(3000, -3000);
    EXPECT_EQ(bar.x, 900);
    controls.Form_MouseMove();
    EXPECT_EQ(bar.pointer, MousePointer::Default);
    settings.Moveable = true;
    controls.Form_MouseMove();
    EXPECT_EQ(bar.pointer, MousePointer::SizeAll);
}

TEST_F(Controls, CollapseAndExpand) {
    controls.imgCollapse_Click();
    EXPECT_TRUE(controls.Collapsed());
    // Collapsing narrows the bar to 975 twips (65 px) but keeps its left edge at 900.
    EXPECT_EQ(bar.w, 975);
    EXPECT_EQ(bar.x, 900);
    EXPECT_FALSE(model[ElementId::CollapseButton].visible);
    EXPECT_TRUE(model[ElementId::ExpandButton].visible);
    // The width still being 975 after the second click shows a repeated collapse is ignored.
    controls.imgCollapse_Click(); // a second collapse changes nothing
    EXPECT_EQ(bar.w, 975);

    controls.imgExpand_Click();
    EXPECT_FALSE(controls.Collapsed());
    // Expanding restores the full work-area width, 1280 − 60 = 1220 px, in twips.
    EXPECT_EQ(bar.w, (1280 - 60) * 15);
    EXPECT_TRUE(model[ElementId::CollapseButton].visible);
    EXPECT_FALSE(model[ElementId::ExpandButton].visible);
}

// Minimise sets the window state, the logo press and the name-plate press send settings and home,
// and close sends unload.
TEST_F(Controls, ButtonsLogoPlateAndTheTestKey) {
    controls.imgMinimise_Click();
    EXPECT_EQ(bar.state, WindowState::Minimised);
    controls.Logo_MouseDown();
    controls.NamePlate_MouseDown();
    controls.imgClose_Click();
    EXPECT_EQ(commands, (std::vector<std::string>{"settings", "home", "unload"}));

    using namespace shift_mask;
    // Shift+Ctrl+Alt+F2 checks that only F1 fires the test command.
    constexpr std::int16_t kF2 = key_code::F1 + 1;
    constexpr std::int16_t kAnotherModifier = 8;
    const struct {
        const char* name;
        std::int16_t code;
        std::int16_t shift;
        bool test;
    } keys[] = {
        {"Shift+Ctrl+Alt+F1", key_code::F1, Shift | Ctrl | Alt, true},
        {"Ctrl+Alt+F1", key_code::F1, Ctrl | Alt, false},
        {"Shift+Ctrl+F1", key_code::F1, Shift | Ctrl, false},
        {"Shift+Alt+F1", key_code::F1, Shift | Alt, false},
        {"F1 alone", key_code::F1, 0, false},
        {"Shift+Ctrl+Alt+F2", kF2, Shift | Ctrl | Alt, false},
        {"a fourth modifier too", key_code::F1, Shift | Ctrl | Alt | kAnotherModifier, false},
    };
    for (const auto& key : keys) {
        commands.clear();
        // Only the exact Shift, Ctrl and Alt mask with F1 fires; one modifier short or one extra
        // modifier bit sends nothing.
        controls.Form_KeyUp(key.code, key.shift);
        EXPECT_EQ(commands,
                  key.test ? std::vector<std::string>{"test"} : std::vector<std::string>{})
            << key.name;
    }
}

// Widens the strip and sizes both labels so each element has a point inside it that no other
// element covers.
TEST_F(Controls, EachPressAndReleaseReachesTheHandlerOfTheElementUnderTheMouse) {
    using enum ElementId;
    using namespace mouse_button;
    fitHeadlineStrip(model, 1220);
    for (const auto& [label, top] : {std::pair{Headline, 5.0}, std::pair{Description, 48.0}}) {
        model.setFont(label, FontSpec{"Arial", 10, false});
        model.setCaption(label, "STORY");
        model.setLeft(label, 69);
        model.setTop(label, top);
    }
    // A press on the surface shows as a drag entry when the move loop runs.
    bar.drag = [this](FakeBarWindow&) { commands.push_back("drag"); };
    /// The middle of an element; nothing: a point of the window's own surface.
    const auto pointOf = [this](std::optional<ElementId> element) {
        if (!element) {
            return std::pair{1000.0, 20.0}; // the headline band, a shape
        }
        const Element& e = model[*element];
        return std::pair{e.left + e.width / 2, e.top + e.height / 2};
    };
    /// What the controls did, as the commands name it and as the bar shows it.
    const auto happened = [this](bool wasCollapsed) {
        std::vector<std::string> done = commands;
        if (controls.Collapsed() != wasCollapsed) {
            done.push_back(wasCollapsed ? "expand" : "collapse");
        }
        if (bar.state == WindowState::Minimised) {
            done.push_back("minimise");
        }
        return done;
    };
    using Done = std::vector<std::string>;
    // Buttons and labels act only on a left press and release over the same element, while the
    // logo, name plate and surface act on the press with any button and ignore the release.
    const struct {
        const char* name;
        std::optional<ElementId> pressed;
        std::optional<ElementId> released;
        std::int16_t button;
        bool collapsed;
        Done done;
    } cases[] = {
        {"collapse", CollapseButton, CollapseButton, Left, false, {"collapse"}},
        {"collapse, right button", CollapseButton, CollapseButton, Right, false, {}},
        {"expand", ExpandButton, ExpandButton, Left, true, {"expand"}},
        {"expand, middle button", ExpandButton, ExpandButton, Middle, true, {}},
        {"minimise", MinimiseButton, MinimiseButton, Left, false, {"minimise"}},
        {"close", CloseButton, CloseButton, Left, false, {"unload"}},
        {"close, right button", CloseButton, CloseButton, Right, false, {}},
        {"close, released on minimise", CloseButton, MinimiseButton, Left, false, {}},
        {"minimise, released off the bar's buttons", MinimiseButton, std::nullopt, Left, false, {}},
        {"headline", Headline, Headline, Left, false, {"story"}},
        {"headline, right button", Headline, Headline, Right, false, {}},
        {"headline, released on the description", Headline, Description, Left, false, {}},
        {"description", Description, Description, Left, false, {"story"}},
        {"settings logo", Logo, Logo, Left, false, {"settings"}},
        {"settings logo, right button", Logo, Logo, Right, false, {"settings"}},
        {"settings logo, released elsewhere", Logo, std::nullopt, Left, false, {"settings"}},
        {"name plate", NamePlate, NamePlate, Left, false, {"home"}},
        {"name plate, middle button", NamePlate, NamePlate, Middle, false, {"home"}},
        {"surface", std::nullopt, std::nullopt, Left, false, {"drag"}},
        {"surface, right button", std::nullopt, std::nullopt, Right, false, {"drag"}},
        {"surface, released on the headline", std::nullopt, Headline, Left, false, {"drag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the collapse state to what the case needs, so the expand button is the visible
        // one when it is pressed.
        if (c.collapsed != controls.Collapsed()) {
            c.collapsed ? controls.imgCollapse_Click() : controls.imgExpand_Click();
        }
        // Resets the state, so a minimise is only reported for the case that caused it.
        bar.state = WindowState::Normal;
        commands.clear();
        const auto [pressX, pressY] = pointOf(c.pressed);
        const auto [releaseX, releaseY] = pointOf(c.released);
        // Checks that the chosen points hit the intended elements, so a failure below is about
        // routing, not geometry.
        ASSERT_EQ(model.hitTest(pressX, pressY), c.pressed);
        ASSERT_EQ(model.hitTest(releaseX, releaseY), c.released);
        controls.mouseDown(pressX, pressY, c.button);
        controls.mouseUp(releaseX, releaseY, c.button);
        EXPECT_EQ(happened(c.collapsed), c.done);
    }

    // A right press then a left release is no click; the next left press and release is.
    commands.clear();
    // The release button must match the press button; a right press leaves no pending left click.
    const auto [headlineX, headlineY] = pointOf(Headline);
    controls.mouseDown(headlineX, headlineY, Right);
    controls.mouseUp(headlineX, headlineY, Left);
    EXPECT_EQ(commands, Done{});
    controls.mouseDown(headlineX, headlineY, Left);
    controls.mouseUp(headlineX, headlineY, Left);
    EXPECT_EQ(commands, Done{"story"});

    // The pointer follows the surface only: over an element the element's own pointer shows.
    settings.Moveable = true;
    bar.pointer = MousePointer::Default;
    // Over the headline the controls leave the pointer alone, and only over the surface do they
    // set the move pointer.
    controls.mouseMove(headlineX, headlineY);
    EXPECT_EQ(bar.pointer, MousePointer::Default);
    const auto [surfaceX, surfaceY] = pointOf(std::nullopt);
    controls.mouseMove(surfaceX, surfaceY);
    EXPECT_EQ(bar.pointer, MousePointer::SizeAll);
}

// Each timer tick counts itself and then runs one wipe step with the current breaking-news flag.
class Wipe : public ::testing::Test {
  protected:
    Wipe() {
        scheme.BarColour = rgb(15, 32, 63);
        wipe.createTimer(clock);
        wipe.TimerAnim()->onTick([this](std::int32_t) {
            ++ticks;
            wipe.TimerAnim_Timer(breaking);
        });
    }
    /// Covers set back over a band of `bandWidth` x `bandHeight`, then the wipe to its end.
    int run(double bandWidth, double bandHeight) {
        using enum ElementId;
        // Places the headline cover over the band and the description cover beneath it, with their
        // bottom edges 5 px past 67.
        model.setLeft(HeadlineCover, 65);
        model.setTop(HeadlineCover, 0);
        model.setWidth(HeadlineCover, bandWidth);
        model.setHeight(HeadlineCover, bandHeight);
        model.setLeft(DescriptionCover, 65);
        model.setTop(DescriptionCover, bandHeight);
        model.setWidth(DescriptionCover, bandWidth);
        model.setHeight(DescriptionCover, 67 - bandHeight + 5);
        // A fill unlike any scheme colour, so the final fill shows the wipe set it.
        model.setFill(HeadlineCover, rgb(1, 2, 3));
        ticks = 0;
        wipe.switchOn();
        // The expectations below show the timer has turned itself off by the end of this advance
        // in every case.
        clock.advance(5000);
        return ticks;
    }

    test::VirtualClock clock;
    FakeTextMeasurer text;
    BarModel model{text};
    BarScheme scheme;
    RevealWipe wipe{model, scheme};
    bool breaking = false;
    int ticks = 0;
};

// Each tick moves the headline cover's top down 4 and the description cover's left right 40, on
// every tick including the last. Heights and widths end at 1, so the run lasts until the slower
// cover finishes: 1215 wide takes 30 ticks to reach 15 and a 31st to reach 1.
TEST_F(Wipe, FinishesWhenBothCoversAreOnePixel) {
    struct Case {
        double width, height;
        int ticks;
        double headlineTop, descriptionLeft;
    };
    // With width 30 the description cover reaches 1 on the first tick, so the height sets the
    // count: 46 falls to 2 after 11 ticks and to 1 on the 12th.
    const Case cases[] = {
        {1215, 46, 31, 31 * 4, 65 + 31 * 40}, // the design band on a 1280 px work area
        {1215, 44, 31, 31 * 4, 65 + 31 * 40}, // a band height that is a multiple of 4
        {30, 46, 12, 12 * 4, 65 + 12 * 40},   // a cover under 40 px drops to 1 at once
        {1, 1, 1, 4, 105},                    // both finished already: one tick ends it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.width, c.height), c.ticks) << c.width << " x " << c.height;
        EXPECT_EQ(model[ElementId::HeadlineCover].height, 1);
        EXPECT_EQ(model[ElementId::DescriptionCover].width, 1);
        EXPECT_EQ(model[ElementId::HeadlineCover].top, c.headlineTop);
        EXPECT_EQ(model[ElementId::DescriptionCover].left, c.descriptionLeft);
        EXPECT_FALSE(wipe.TimerAnim()->enabled());
    }
}

// After a normal run the headline cover takes the bar colour; with breaking news it ends white
// instead.
TEST_F(Wipe, TheHeadlineCoverEndsWhiteOnlyInBreakingNews) {
    run(1215, 46);
    EXPECT_EQ(model[ElementId::HeadlineCover].fill, rgb(15, 32, 63));
    breaking = true;
    run(1215, 46);
    EXPECT_EQ(model[ElementId::HeadlineCover].fill, kWhite);
}

} // namespace
} // namespace ticker
