// What assistive technology is told of the bar, whatever the platform: the parts on show with
// their roles, names and descriptions, where a press clicks, and what changed.
#include "platform/handler_gate.h"
#include "tests/support/fakes.h"
#include "window/bar_accessibility.h"
#include "window/bar_model.h"
#include "window/headline_presenter.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::FakeTextMeasurer;

// Short role words for the expected lines; "?" appears only for a role outside these three cases.
std::string roleText(PartRole role) {
    switch (role) {
    case PartRole::PushButton:
        return "button";
    case PartRole::Link:
        return "link";
    case PartRole::Alert:
        return "alert";
    }
    return "?";
}

/// A story on the bar as the program shows it: both labels with the hand and a tool-tip.
void showStory(BarModel& model, const std::string& headline, const std::string& description,
               bool banner = false) {
    // The pointers and tool-tips come first, then both labels at left 150 with the description at
    // top 48; `banner` sets the headline's alert flag.
    setStoryPointers(model);
    model.setCaption(ElementId::Headline, headline);
    model.setLeft(ElementId::Headline, 150);
    model.setCaption(ElementId::Description, description);
    model.setLeft(ElementId::Description, 150);
    model.setTop(ElementId::Description, 48);
    model.setAlert(ElementId::Headline, banner);
}

/// The parts on show, in reading order, as "ROLE NAME" and " (DESCRIPTION)" when there is one.
std::vector<std::string> partsOnShow(const BarModel& model) {
    // Walks kBarParts in its order, which these tests take as reading order, skipping parts not on
    // show. E.g. the caption "MARKETS && RATES" yields "link MARKETS & RATES (Click for Full
    // Story)".
    std::vector<std::string> out;
    for (const BarPart part : kBarParts) {
        if (!onShow(model, part)) {
            continue;
        }
        std::string line = roleText(roleOf(part)) + " " + partName(model, part);
        const std::string description = partDescription(model, part);
        out.push_back(description.empty() ? line : line + " (" + description + ")");
    }
    return out;
}

// One text measurer shared by the fixture's model and by the fresh models that some tests build.
class BarParts : public ::testing::Test {
  protected:
    FakeTextMeasurer text;
    BarModel model{text};
};

TEST_F(BarParts, ThePartsOnShowInReadingOrderWithRolesNamesAndDescriptions) {
    using enum ElementId;
    // Every case begins with these five parts; the story labels, when on show, follow them.
    const std::vector<std::string> buttonsAndLogo = {"button Collapse", "button Minimise",
                                                     "button Close", "button Settings",
                                                     "link Visit the Vornic Website"};
    struct Case {
        const char* name;
        std::function<void(BarModel&)> change;
        std::vector<std::string> parts; ///< after the buttons, the logo and the name plate
    };
    // The cases cover the doubled "&&" a label shows as one "&", the alert flag that turns the
    // headline into an alert, a "BREAKING NEWS" caption without the flag that stays a link, and
    // empty or hidden labels, which are not on show.
    const Case cases[] = {
        {"before the first story: no empty labels", [](BarModel&) {}, {}},
        {"a story, its text as the labels show it",
         [](BarModel& m) { showStory(m, "MARKETS && RATES", "Rates held at 5%"); },
         {"link MARKETS & RATES (Click for Full Story)",
          "link Rates held at 5% (Click for Full Story)"}},
        {"breaking news: the banner in the headline's place",
         [](BarModel& m) { showStory(m, "BREAKING NEWS", "Quake hits the coast", true); },
         {"alert BREAKING NEWS (Click for Full Story)",
          "link Quake hits the coast (Click for Full Story)"}},
        {"a headline that reads like the banner, but a story's title",
         [](BarModel& m) { showStory(m, "BREAKING NEWS", "A story so titled"); },
         {"link BREAKING NEWS (Click for Full Story)",
          "link A story so titled (Click for Full Story)"}},
        {"an emptied headline and a hidden description",
         [](BarModel& m) {
             showStory(m, "", "Rates held");
             m.setVisible(Description, false);
         },
         {}},
        {"a label of one access-key marker shows nothing",
         [](BarModel& m) { showStory(m, "&", "Rates held"); },
         {"link Rates held (Click for Full Story)"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh model, so one case's changes do not carry into the next.
        BarModel m{text};
        c.change(m);
        std::vector<std::string> expected = buttonsAndLogo;
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(partsOnShow(m), expected) << c.name;
    }

    // Collapsed: the expand button in the collapse button's place.
    model.setVisible(CollapseButton, false);
    model.setVisible(ExpandButton, true);
    // The expand button takes the first place in reading order, and the hidden collapse button is
    // no longer on show.
    EXPECT_EQ(partsOnShow(model).front(), "button Expand");
    EXPECT_FALSE(onShow(model, BarPart::Collapse));
}

TEST_F(BarParts, EachPartIsShownByItsElementAndFoundWhereThatTakesAPress) {
    // Every part maps to an element and back to itself, except Banner: its element is the
    // headline, which reads back as Headline while the alert flag is off.
    showStory(model, "HEADLINE", "Description");
    for (const BarPart part : kBarParts) {
        const auto shownBy = partOf(model, elementOf(part));
        ASSERT_TRUE(shownBy.has_value());
        EXPECT_EQ(*shownBy == part, part != BarPart::Banner) << "the headline is no banner";
    }
    EXPECT_EQ(partOf(model, ElementId::HeadlineCover), std::nullopt) << "a filled rectangle";

    struct Case {
        double x, y;
        std::optional<BarPart> part;
    };
    // Points are in bar coordinates: the buttons lie in the top-left corner, the logo and name
    // plate below them, and the story labels start at x 150, the description from y 48.
    const Case cases[] = {
        {5, 5, BarPart::Collapse},   {35, 5, BarPart::Close},     {50, 20, BarPart::Settings},
        {30, 55, BarPart::HomePage}, {152, 2, BarPart::Headline}, {152, 50, BarPart::Description},
        {100, 20, std::nullopt}, // the headline band: a filled rectangle
        {390, 60, std::nullopt}, // the bare surface
    };
    for (const Case& c : cases) {
        EXPECT_EQ(partAt(model, c.x, c.y), c.part) << c.x << "," << c.y;
    }
    // With the alert flag on, the same point finds the banner; once the caption is empty, even a
    // 50-pixel-wide label is no part.
    model.setAlert(ElementId::Headline, true);
    EXPECT_EQ(partAt(model, 152, 2), BarPart::Banner);
    model.setCaption(ElementId::Headline, "");
    model.setWidth(ElementId::Headline, 50);
    EXPECT_EQ(partAt(model, 152, 2), std::nullopt) << "an empty label is no part on show";
}

TEST_F(BarParts, APressClicksTheElementsCentreWhileItIsTheOneThere) {
    showStory(model, "HEADLINE", "Description");
    using enum ElementId;
    struct Case {
        const char* name;
        ElementId element;
        std::optional<BarPoint> point;
    };
    // A press point is the element's centre, e.g. the close button 30,0 10x10 gives 35,5, the logo
    // 0,0 67x45 gives 33.5,22.5 and the name plate 0,45 65x22 gives 32.5,56. Hidden elements and
    // filled rectangles give none.
    const Case cases[] = {
        {"the close button", CloseButton, BarPoint{35, 5}},
        {"the logo, below the buttons at its centre", Logo, BarPoint{33.5, 22.5}},
        {"the name plate", NamePlate, BarPoint{32.5, 56}},
        {"the hidden expand button", ExpandButton, std::nullopt},
        {"a filled rectangle takes no press", HeadlineBand, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pressPoint(model, c.element), c.point) << c.name;
    }
    // The description moved under the headline, which is drawn after it.
    model.setTop(Description, model[Headline].top);
    // The headline, drawn later, now covers the description's centre, so a press there would reach
    // the headline and no point is offered.
    EXPECT_EQ(pressPoint(model, Description), std::nullopt) << "another element there";
}

TEST_F(BarParts, TheStoryTextIsTheHeadlineAndTheDescriptionAsShownALineEach) {
    // An empty bar gives empty text; the labels join with a newline, and an empty label drops out
    // together with its line.
    EXPECT_EQ(storyText(model), "");
    showStory(model, "MARKETS && RATES", "Rates held at 5%");
    EXPECT_EQ(storyText(model), "MARKETS & RATES\nRates held at 5%");
    model.setCaption(ElementId::Description, "");
    EXPECT_EQ(storyText(model), "MARKETS & RATES");
    model.setCaption(ElementId::Headline, "");
    model.setCaption(ElementId::Description, "Only a description");
    EXPECT_EQ(storyText(model), "Only a description");
}

TEST_F(BarParts, TheWatchTellsWhatCameOnShowLeftOrWasRenamed) {
    using Kind = PartChange::Kind;
    showStory(model, "HARBOUR BRIDGE REOPENS", "Engineers finished early");
    // The watch compares each look with the previous one; the first look only records the bar.
    PartWatch watch;
    EXPECT_TRUE(watch.look(model).empty()) << "the first look only looks";

    struct Step {
        const char* name;
        std::function<void(BarModel&)> change;
        std::vector<PartChange> told;
    };
    // The steps run in order on one model, and each step is told only what changed since the
    // previous look. A new caption counts as Renamed, and a change of visibility or of the alert
    // flag moves a part on or off show. Only the banner coming on show carries true. Only a step's
    // end state counts: the fifth step passes through a plain headline but ends as before.
    const Step steps[] = {
        {"the next story: the same two links, renamed",
         [](BarModel& m) { showStory(m, "SECOND", "Second story"); },
         {{BarPart::Headline, Kind::Renamed}, {BarPart::Description, Kind::Renamed}}},
        {"the wipe moves a cover: nothing to tell",
         [](BarModel& m) { m.setLeft(ElementId::HeadlineCover, 300); },
         {}},
        {"collapsed: one button goes, another comes",
         [](BarModel& m) {
             m.setVisible(ElementId::CollapseButton, false);
             m.setVisible(ElementId::ExpandButton, true);
         },
         {{BarPart::Collapse, Kind::LeftShow}, {BarPart::Expand, Kind::CameOnShow}}},
        {"breaking news: the banner comes as an alert",
         [](BarModel& m) { showStory(m, "BREAKING NEWS", "Quake hits the coast", true); },
         {{BarPart::Headline, Kind::LeftShow},
          {BarPart::Banner, Kind::CameOnShow, true},
          {BarPart::Description, Kind::Renamed}}},
        {"the banner stays on show: nothing to tell, no second alert",
         [](BarModel& m) {
             showStory(m, "QUAKE HITS THE COAST", "Quake hits the coast");
             m.setAlert(ElementId::Headline, true);
             m.setCaption(ElementId::Headline, "BREAKING NEWS");
         },
         {}},
        {"the story's phase: the headline back, no alert",
         [](BarModel& m) { showStory(m, "QUAKE HITS THE COAST", "Tremors felt"); },
         {{BarPart::Headline, Kind::CameOnShow},
          {BarPart::Banner, Kind::LeftShow},
          {BarPart::Description, Kind::Renamed}}},
    };
    for (const Step& s : steps) {
        s.change(model);
        EXPECT_EQ(watch.look(model), s.told) << s.name;
    }
}

TEST(ElementPresses, PressesComeSoonInOrderAndWaitForTheGateAndTheDrag) {
    // The platform's event loop: tasks run when the test lets it turn.
    std::deque<std::function<void()>> loop;
    // The loop is a queue the test drains with `turn`, so the test decides when requested presses
    // run; tasks posted while it turns run in the same turn.
    const RunSoon runSoon = [&loop](std::function<void()> task) {
        loop.push_back(std::move(task));
    };
    const auto turn = [&loop] {
        while (!loop.empty()) {
            const std::function<void()> task = std::move(loop.front());
            loop.pop_front();
            task();
        }
    };
    using enum ElementId;
    std::vector<ElementId> clicked;
    bool dragging = false;
    // ElementPresses gets the loop, the click callback, and a query of whether the bar is being
    // dragged.
    auto presses = std::make_unique<ElementPresses>(
        runSoon, [&](ElementId id) { clicked.push_back(id); }, [&] { return dragging; });

    presses->press(CloseButton);
    EXPECT_TRUE(clicked.empty()) << "never inside the request";
    turn();
    EXPECT_EQ(clicked, std::vector<ElementId>{CloseButton});

    // The bar is being dragged: presses wait, in order, until the drag has ended.
    clicked.clear();
    dragging = true;
    // While dragging, both presses stay held across turns. resume then posts them to the loop
    // instead of clicking at once, and they keep their order.
    presses->press(Logo);
    presses->press(Headline);
    turn();
    EXPECT_TRUE(clicked.empty());
    dragging = false;
    presses->resume();
    EXPECT_TRUE(clicked.empty());
    turn();
    EXPECT_EQ(clicked, (std::vector<ElementId>{Logo, Headline}));

    // A handler waits (a download, a message box): presses wait until the gate opens.
    clicked.clear();
    {
        // The Hold keeps the gate closed for its scope; the press waiting behind it runs on the
        // first turn after the scope ends.
        const HandlerGate::Hold download;
        presses->press(NamePlate);
        turn();
        EXPECT_TRUE(clicked.empty());
    }
    turn();
    EXPECT_EQ(clicked, std::vector<ElementId>{NamePlate});

    // The view is gone before its press came: nothing is clicked.
    clicked.clear();
    presses->press(Description);
    // Destroying the presses object before the loop turns leaves its queued press with nothing to
    // click.
    presses.reset();
    turn();
    EXPECT_TRUE(clicked.empty());
}

} // namespace
} // namespace ticker
