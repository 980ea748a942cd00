// The reveal wipe as the desktop sees it, on a real X server: a frame repaints only what
// changed, and after every frame the screen shows exactly the bar as a whole new paint of it
// draws it.
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/timer.h"
#include "tests/qt/qt_test_support.h"
#include "tests/x11/x11_desktop.h"
#include "window/bar_model.h"
#include "window/bar_scheme.h"
#include "window/headline_presenter.h"
#include "window/reveal_wipe.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::OtherClient;
using test::ScreenArea;
using test::waitUntil;

constexpr std::int32_t kTwips = 15;
constexpr ScreenArea kBar{0, 1024 - kBarInnerHeight, 1280, kBarInnerHeight};

class NoEvents : public BarEvents {
  public:
    void mouseDown(double, double, std::int16_t, std::int16_t) override {}
    void mouseUp(double, double, std::int16_t, std::int16_t) override {}
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override {}
};

/// The bar as the program lays it out, 1280 pixels wide at the bottom of the screen.
class WipeOnX11 : public ::testing::Test {
  protected:
    WipeOnX11() {
        applyColourScheme(scheme, model);
        setFontNames(scheme);
        fitHeadlineStrip(model, kBar.width);
        bar.attach(model, events);
        bar.move(kBar.x * kTwips, kBar.y * kTwips, kBar.width * kTwips, kBar.height * kTwips);
        bar.show();
    }

    /// The bar as a whole new paint of the model draws it, 0xRRGGBB row by row.
    std::vector<std::uint32_t> wholePaint() {
        const QImage image = bar.grab().toImage();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                pixels.push_back(image.pixel(x, y) & 0xffffff);
            }
        }
        return pixels;
    }

    /// Tells the window of the model's change, as the program does after each handler, and
    /// waits until the screen shows the bar as a whole new paint draws it. On a time-out,
    /// says where the screen differs first.
    ::testing::AssertionResult screenShowsTheWholeBar() {
        bar.modelChanged();
        const std::vector<std::uint32_t> expected = wholePaint();
        std::vector<std::uint32_t> shown;
        if (waitUntil([&] {
                shown = screen.pixels(kBar);
                return shown == expected;
            })) {
            return ::testing::AssertionSuccess();
        }
        if (shown.size() != expected.size()) {
            return ::testing::AssertionFailure() << "the screen could not be read";
        }
        std::size_t i = 0;
        while (shown[i] == expected[i]) {
            ++i;
        }
        const auto x = static_cast<int>(i) % kBar.width;
        const auto y = static_cast<int>(i) / kBar.width;
        return ::testing::AssertionFailure()
               << "at (" << x << ", " << y << ") the screen shows " << std::hex << shown[i]
               << ", a whole paint " << expected[i];
    }

    NoEvents events;
    QtTextMeasurer measurer;
    BarModel model{measurer};
    BarScheme scheme;
    QtBarWindow bar;
    OtherClient screen;
};

TEST_F(WipeOnX11, EveryFrameOnScreenIsTheBarAsAWholePaintDrawsIt) {
    struct Case {
        const char* name;
        bool breakingNews;
        const char* headline;
        const char* description;
    };
    const Case cases[] = {
        {"a story", false, "MARKETS RALLY AS RATES HOLD STEADY",
         "Shares rose for a third day after the central bank left rates where they were."},
        {"breaking news", true, "BREAKING: BRIDGE REOPENS",
         "The river crossing opens again after two years of repairs & a long wait."},
        {"a story too long for the bar", false,
         "A HEADLINE SO LONG THAT ITS FONT HAS TO SHRINK UNTIL IT FITS INTO THE BAND OF THE BAR",
         "A description so long that it is set in the narrow face and then shrinks point by "
         "point until it fits, or is cut at the window's edge if it still does not fit at all."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RevealWipe wipe(model, scheme);
        setStoryPointers(model);
        coverBands(model);
        showHeadline(model, scheme, c.headline, c.breakingNews);
        showDescription(model, scheme, c.description, kBar.width);
        ASSERT_TRUE(screenShowsTheWholeBar()) << "the covered story";
        const auto finished = [&] {
            return model[ElementId::HeadlineCover].height <= 1 &&
                   model[ElementId::DescriptionCover].width <= 1;
        };
        int frames = 0;
        while (!finished() && frames < 40) {
            wipe.TimerAnim_Timer(c.breakingNews);
            ++frames;
            ASSERT_TRUE(screenShowsTheWholeBar()) << "frame " << frames;
        }
        EXPECT_EQ(frames, 31);
    }
}

TEST_F(WipeOnX11, ACoverBetweenWholePixelsLeavesNoTraceWhereItWas) {
    // The program's covers move by whole pixels; one that does not must still leave the
    // screen as a whole paint draws it at each step.
    struct Case {
        const char* name;
        ElementId cover;
        double left, top, width, height;
    };
    const Case cases[] = {
        {"headline cover at half pixels", ElementId::HeadlineCover, 65.5, 0.5, 700.5, 40.5},
        {"moved down a third of a pixel", ElementId::HeadlineCover, 65.5, 0.83, 700.5, 40.17},
        {"moved down by 4.25", ElementId::HeadlineCover, 65.5, 5.08, 700.5, 35.92},
        {"shrunk to a sliver", ElementId::HeadlineCover, 65.5, 44.6, 700.5, 0.7},
        {"description cover at a quarter pixel", ElementId::DescriptionCover, 100.25, 46, 500.5,
         26},
        {"moved right by 39.5", ElementId::DescriptionCover, 139.75, 46, 461, 26},
        {"moved left and widened", ElementId::DescriptionCover, 80.4, 45.6, 900.9, 26.2},
    };
    model.setCaption(ElementId::Headline, "A HEADLINE UNDER THE COVER");
    model.setCaption(ElementId::Description, "A description under the other cover");
    ASSERT_TRUE(screenShowsTheWholeBar());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setLeft(c.cover, c.left);
        model.setTop(c.cover, c.top);
        model.setWidth(c.cover, c.width);
        model.setHeight(c.cover, c.height);
        ASSERT_TRUE(screenShowsTheWholeBar());
    }
}

} // namespace
} // namespace ticker
