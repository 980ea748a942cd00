// The bar's painter: what a paint draws, in which order, where; whether the wipe's covers lie
// on top; and what a view repaints after the model changed.
#include "platform/product.h"
#include "tests/support/fakes.h"
#include "window/bar_canvas.h"
#include "window/bar_model.h"
#include "window/bar_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ticker {
namespace {

using test::FakeTextMeasurer;

// Colours become rgb(r,g,b) text so expected calls can be compared as strings.
std::string colourText(Colour c) {
    std::ostringstream out;
    out << "rgb(" << int(redOf(c)) << "," << int(greenOf(c)) << "," << int(blueOf(c)) << ")";
    return out.str();
}

// Rectangles become "left,top widthxheight", e.g. "0,0 400x67".
std::string rectText(const BarRect& r) {
    std::ostringstream out;
    out << r.left << "," << r.top << " " << r.width << "x" << r.height;
    return out.str();
}

/// Records each drawing call as a line of text: "fill 0,0 400x67 rgb(20,56,104)".
class RecordingCanvas : public BarCanvas {
  public:
    std::vector<std::string> calls;

    // A region's boxes hold edge coordinates, each turned into position and size, e.g. the box
    // {0,0,400,67} prints as "clip 0,0 400x67".
    void clip(const PixelRegion& region) override {
        std::string line = "clip";
        for (const PixelBox& b : region) {
            line += " " + rectText(BarRect{double(b.left), double(b.top), double(b.right - b.left),
                                           double(b.bottom - b.top)});
        }
        calls.push_back(line);
    }
    void fillRect(const BarRect& rect, Colour colour) override {
        calls.push_back("fill " + rectText(rect) + " " + colourText(colour));
    }
    void drawPicture(const BarRect& rect, const char* name) override {
        calls.push_back("picture " + std::string(name) + " " + rectText(rect));
    }
    void drawText(double left, double top, const std::string& text, const FontSpec& font,
                  Colour colour) override {
        std::ostringstream line;
        line << "text '" << text << "' at " << left << "," << top << " " << font.name << " "
             << font.points << (font.bold ? " bold " : " ") << colourText(colour);
        calls.push_back(line.str());
    }

    /// The calls after the first `skipped`.
    std::vector<std::string> after(std::size_t skipped) const {
        // `skipped` must not exceed the number of calls; the tests use it to pass over the clip
        // and the background fills.
        return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(skipped),
                                        calls.end());
    }
};

/// The pixels of a region, for comparing regions whatever rectangles make them up.
std::set<std::pair<int, int>> pixelsIn(const PixelRegion& region) {
    // Box edges exclude the right and bottom, so {64,-1,166,47} holds 102 by 48 pixels.
    std::set<std::pair<int, int>> pixels;
    for (const PixelBox& b : region) {
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) {
                pixels.emplace(x, y);
            }
        }
    }
    return pixels;
}

// The region the full paints here use: 400 by 67 pixels.
const PixelRegion kWholeBar = {PixelBox{0, 0, 400, 67}};

/// A bar 400 pixels wide showing a story, as the program lays it out.
class BarPainter : public ::testing::Test {
  protected:
    // The headline band runs from 65 to 65+335=400, as the whole paint shows. The headline's
    // 18-point font measures 36 pixels high. The headline's cover lies over rows 24 to 45 and the
    // description's cover over 200 to 299.
    BarPainter() {
        using enum ElementId;
        model.setWidth(HeadlineBand, 335);
        model.setCaption(Headline, "MARKETS && RATES");
        model.setFont(Headline, FontSpec{"D4 Urodovov", 18, false});
        model.setLeft(Headline, 80);
        model.setTop(Headline, 5);
        model.setCaption(Description, "Rates held");
        model.setFont(Description, FontSpec{"Arial", 10, true});
        model.setLeft(Description, 90);
        model.setTop(Description, 48);
        model.setTop(HeadlineCover, 24);
        model.setHeight(HeadlineCover, 22);
        model.setLeft(DescriptionCover, 200);
        model.setWidth(DescriptionCover, 100);
    }

    FakeTextMeasurer text;
    BarModel model{text};
    RecordingCanvas canvas;
};

TEST_F(BarPainter, AWholePaintIsTheBackgroundThenEachVisibleElementBackToFront) {
    paintBar(model, canvas, kWholeBar);
    const std::string bar = colourText(kBarColour);
    const std::string blue = colourText(kDescriptionColour);
    const std::string white = colourText(kWhite);
    // The expected calls go back to front: background, logo, band, description, the description's
    // cover, the buttons, the name plate, then the headline, and last the headline's cover. Each
    // later call draws over the earlier ones.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{
                                "clip 0,0 400x67",
                                "fill 0,0 400x67 " + blue,
                                "picture logo 0,0 67x45",
                                "fill 65,0 335x46 " + bar,
                                "fill 90,48 66x20 " + blue,
                                "text 'Rates held' at 90,48 Arial 10 bold " + white,
                                "fill 200,45 100x21 " + blue,
                                "picture close 30,0 10x10",
                                "picture minimise 15,0 10x10",
                                "picture collapse 0,0 10x10", // the expand button is hidden
                                "picture nameplate 0,45 65x22",
                                "fill 80,5 162x36 " + bar,
                                "text 'MARKETS & RATES' at 80,5 D4 Urodovov 18 " + white,
                                "fill 65,24 116x22 " + bar,
                            }));
}

TEST_F(BarPainter, APaintOfSomePixelsDrawsOnlyTheElementsThatMayReachThem) {
    using enum ElementId;
    struct Case {
        const char* name;
        PixelRegion region;
        std::vector<std::string> drawn; ///< the first word and the picture or text of each
    };
    // The headline spans 80 to 80+162=242, and a label is drawn for any region within four pixels
    // of it, so x 245 reaches its text and x 246 does not. Likewise {86,60} lies four pixels left
    // of the description at 90, and {300,20,400,24} lies clear of the headline, leaving only the
    // band.
    const Case cases[] = {
        {"the bare surface right of the description's cover", {{380, 50, 390, 60}}, {}},
        {"a strip of the headline band where the headline lies",
         {{200, 20, 400, 24}},
         {"fill", "fill", "text 'MARKETS"}}, // the band, the label's background and its text
        {"a strip of the band beside the headline", {{300, 20, 400, 24}}, {"fill"}},
        {"the logo's corner and the description's spare pixels",
         {{60, 40, 62, 42}, {86, 60, 88, 62}},
         {"picture logo", "fill", "text 'Rates"}},
        {"within a label's spare pixels right of its text",
         {{245, 10, 246, 11}},
         {"fill", "fill", "text 'MARKETS"}},
        {"a pixel short of the label's spare pixels", {{246, 10, 247, 11}}, {"fill"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        paintBar(model, canvas, c.region);
        // After the clip and the background of each rectangle of the region.
        const std::vector<std::string> drawn = canvas.after(1 + c.region.size());
        std::vector<std::string> words;
        for (const std::string& d : drawn) {
            // Keeps the text up to the second space, e.g. "picture logo" or "text 'Rates"; a fill
            // shortens to "fill" because its rectangle and colour vary.
            const std::string firstWords = d.substr(0, d.find(' ', d.find(' ') + 1));
            words.push_back(d.rfind("fill", 0) == 0 ? "fill" : firstWords);
        }
        EXPECT_EQ(words, c.drawn) << c.name;
        ASSERT_FALSE(canvas.calls.empty()) << c.name;
        EXPECT_EQ(canvas.calls.front().rfind("clip", 0), 0u) << c.name << ": clipped first";
    }
}

TEST_F(BarPainter, TheBarWithoutCoversAndTheCoversFilledInOverItAreTheWholePaint) {
    RecordingCanvas under;
    // The covers layer begins with its own clip, which is skipped when its calls are appended.
    // Sorting both lists compares the calls without regard to their order.
    paintBar(model, under, kWholeBar, BarLayers::WithoutCovers);
    RecordingCanvas covers;
    paintCovers(model, covers, kWholeBar);
    RecordingCanvas whole;
    paintBar(model, whole, kWholeBar);

    // The covers are drawn last, so the two layers together draw what the whole paint draws.
    std::vector<std::string> together = under.calls;
    together.insert(together.end(), covers.calls.begin() + 1, covers.calls.end());
    std::vector<std::string> wholeSorted = whole.calls;
    std::sort(together.begin(), together.end());
    std::sort(wholeSorted.begin(), wholeSorted.end());
    EXPECT_EQ(together, wholeSorted);
    EXPECT_EQ(covers.calls.size(), 3u) << "the clip and the two covers";
    EXPECT_EQ(under.calls.size() + 2, whole.calls.size());

    // Where a frame repaints a strip, only the cover that reaches it is filled in.
    RecordingCanvas strip;
    // Of the two covers only the description's reaches this strip; the headline's cover ends at x
    // 65+116=181.
    paintCovers(model, strip, {{300, 40, 400, 47}});
    EXPECT_EQ(strip.after(1),
              (std::vector<std::string>{"fill 200,45 100x21 " + colourText(kDescriptionColour)}));
    model.setVisible(ElementId::DescriptionCover, false);
    RecordingCanvas hidden;
    paintCovers(model, hidden, kWholeBar);
    EXPECT_EQ(hidden.after(1).size(), 1u) << "a hidden cover is not filled in";
}

TEST_F(BarPainter, TheCoversLieOnTopUnlessSomethingDrawnAfterOneOverlapsIt) {
    using enum ElementId;
    struct Case {
        const char* name;
        std::function<void(BarModel&)> change;
        bool onTop;
    };
    // A label counts with four spare pixels. At top 45-36-3=6 the headline's pixels end at row 41
    // and its spare pixels at 45, touching the description's cover from row 45. At top 5 they end
    // at 44 and stay clear. A cover at left 64.5 shares column 64 with the name plate.
    const Case cases[] = {
        {"a story under both covers", [](BarModel&) {}, true},
        {"the headline over the description's cover", [](BarModel& m) { m.setTop(Headline, 30); },
         false},
        {"the headline's spare pixels over the description's cover",
         [](BarModel& m) { m.setTop(Headline, 45 - 36 - 3); }, false},
        {"the headline just clear of them", [](BarModel& m) { m.setTop(Headline, 45 - 36 - 4); },
         true},
        {"the name plate and the description's cover sharing a pixel",
         [](BarModel& m) { m.setLeft(DescriptionCover, 64.5); }, false},
        {"a hidden cover under the headline",
         [](BarModel& m) {
             m.setTop(Headline, 30);
             m.setVisible(DescriptionCover, false);
         },
         true},
        {"the expand button over the headline's cover, the buttons drawn before it",
         [](BarModel& m) {
             m.setVisible(ExpandButton, true);
             m.setLeft(HeadlineCover, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case builds its own model with only the headline set, so one case's change does not
        // carry over.
        BarModel m{text};
        m.setCaption(Headline, "MARKETS && RATES");
        m.setFont(Headline, FontSpec{"D4 Urodovov", 18, false}); // 36 pixels high
        m.setLeft(Headline, 80);
        m.setTop(Headline, 5);
        c.change(m);
        EXPECT_EQ(coversLieOnTop(m), c.onTop) << c.name;
    }
}

TEST(ChangedPixels, ACoverThatOnlyMovedRepaintsTheStripsItCoversOrUncovers) {
    Element was;
    was.kind = ElementKind::Shape;
    was.left = 65;
    was.top = 0;
    was.width = 100;
    was.height = 46;
    struct Case {
        const char* name;
        std::function<void(Element&)> change;
        PixelRegion expected;
    };
    // A shape that only moved repaints just the pixels it covered before or covers now. E.g.
    // moving down 4 while shortening by 4 keeps its bottom at 46, so only rows 0 to 3 change. A
    // change of colour or visibility repaints the whole old place, grown by one pixel on each
    // side.
    const Case cases[] = {
        {"moved down and shorter by 4, as a wipe's tick",
         [](Element& e) {
             e.top = 4;
             e.height = 42;
         },
         {{65, 0, 165, 4}}},
        {"moved right and narrower by 40",
         [](Element& e) {
             e.left = 105;
             e.width = 60;
         },
         {{65, 0, 105, 46}}},
        {"moved right by half a pixel: both edge columns, either may round either way",
         [](Element& e) { e.left = 65.5; },
         {{65, 0, 66, 46}, {165, 0, 166, 46}}},
        {"moved away altogether",
         [](Element& e) { e.left = 300; },
         {{65, 0, 165, 46}, {300, 0, 400, 46}}},
        {"another colour: all of it, with a pixel to spare",
         [](Element& e) { e.fill = kWhite; },
         {{64, -1, 166, 47}}},
        {"hidden: where it was, with a pixel to spare",
         [](Element& e) { e.visible = false; },
         {{64, -1, 166, 47}}},
    };
    for (const Case& c : cases) {
        Element now = was;
        c.change(now);
        EXPECT_EQ(pixelsIn(changedPixels(was, now)), pixelsIn(c.expected)) << c.name;
    }
    Element label;
    label.kind = ElementKind::Label;
    label.left = 80;
    label.top = 5;
    label.width = 30.5;
    label.height = 20;
    Element moved = label;
    moved.left = 81;
    // The label's old place grown by four is 76..114.5, rounded out to 115, with rows 1 to 28;
    // moved one pixel right it becomes 77..116.
    EXPECT_EQ(pixelsIn(changedPixels(label, moved)), pixelsIn({{76, 1, 115, 29}, {77, 1, 116, 29}}))
        << "a label that moved: both places, with four pixels to spare for its glyphs";
}

TEST_F(BarPainter, RepaintsAreWhatChangedSinceTheLastRequest) {
    using enum ElementId;
    // Each request reports what changed since the previous request: everything the first time and
    // after reset, nothing while the model is unchanged.
    BarRepaints repaints;
    const Repaint first = repaints.request(model);
    EXPECT_TRUE(first.everything) << "nothing was shown before";
    EXPECT_TRUE(repaints.request(model).nothing()) << "the same revision";

    struct Case {
        const char* name;
        std::function<void(BarModel&)> change;
        bool everything;
        PixelRegion region;
    };
    // In the wipe, the headline's cover moves its top from 24 to 28 but keeps its bottom at 46,
    // uncovering rows 24 to 27 over 65..181. The description's cover moves its left from 200 to
    // 240 but keeps its right at 300. A caption change repaints the label's old and new places
    // grown by four, e.g. width 66 gives 86..160 and the longer text 86..200.
    const Case cases[] = {
        {"a wipe's tick: the strips the covers uncover",
         [](BarModel& m) {
             m.setTop(HeadlineCover, 28);
             m.setHeight(HeadlineCover, 18);
             m.setLeft(DescriptionCover, 240);
             m.setWidth(DescriptionCover, 60);
         },
         false,
         {{65, 24, 181, 28}, {200, 45, 240, 66}}},
        {"a tool-tip and a pointer: nothing shows",
         [](BarModel& m) {
             m.setToolTip(Headline, "Click for Full Story");
             m.setPointer(Headline, ElementPointer::Hand);
         },
         false,
         {}},
        {"the collapse button traded for the expand button",
         [](BarModel& m) {
             m.setVisible(CollapseButton, false);
             m.setVisible(ExpandButton, true);
         },
         false,
         {{-1, -1, 11, 11}}},
        {"the window's background: all of it",
         [](BarModel& m) { m.setBackground(rgb(0, 90, 0)); },
         true,
         {}},
        {"the description's text: its old and new places",
         [](BarModel& m) { m.setCaption(Description, "Rates held again"); },
         false,
         {{86, 44, 160, 72}, {86, 44, 200, 72}}},
    };
    for (const Case& c : cases) {
        c.change(model);
        const Repaint repaint = repaints.request(model);
        EXPECT_EQ(repaint.everything, c.everything) << c.name;
        EXPECT_EQ(pixelsIn(repaint.region), pixelsIn(c.region)) << c.name;
        EXPECT_TRUE(repaints.request(model).nothing()) << c.name << ", asked again";
    }

    repaints.reset();
    EXPECT_TRUE(repaints.request(model).everything) << "after a reset";
}

TEST_F(BarPainter, ASnapshotTellsWhetherTheBarBesideTheCoversLooksTheSame) {
    // The snapshot keeps the bar as it stood when taken and ignores the covers and tool-tips.
    // Later changes are checked against that moment, so the headline colour set after the first
    // snapshot is caught.
    const BarSnapshot snapshot(model);
    EXPECT_TRUE(snapshot.looksTheSameBesideCovers(model));
    model.setTop(ElementId::HeadlineCover, 40);
    model.setFill(ElementId::DescriptionCover, kWhite);
    model.setToolTip(ElementId::Logo, "Another tip");
    EXPECT_TRUE(snapshot.looksTheSameBesideCovers(model)) << "the covers and a tool-tip";
    model.setFore(ElementId::Headline, kBarColour);
    EXPECT_FALSE(snapshot.looksTheSameBesideCovers(model)) << "the headline's colour";
    const BarSnapshot again(model);
    model.setBackground(kWhite);
    EXPECT_FALSE(again.looksTheSameBesideCovers(model)) << "the window's background";
}

} // namespace
} // namespace ticker
