/*
 * Tests where the bar goes after the desktop changes. A bar docked on the work area's bottom edge
 * is docked again on the new work area, while a dragged bar keeps its place, with no new geometry,
 * as long as a known screen still shows enough of it. Work areas come in pixels through fake app
 * services and are measured into a WorkArea, while screens and bar geometry are in twips. Further
 * checks convert screen rectangles and single pixels between twips and pixels at each scale, and
 * confirm that a docked bar's edges land on the work area's pixels.
 */
#include "window/desktop_change.h"

#include "platform/app_services.h"
#include "platform/window.h"
#include "tests/support/fakes.h"
#include "window/headline_presenter.h"
#include "window/work_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ticker {
namespace {

constexpr std::int32_t kTwips = kTwipsPerPixel;
// The bar is 67 logical pixels high in every case.
constexpr std::int32_t kBarHeight = 67 * kTwips;

TwipsRect pixelRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return TwipsRect{left * kTwips, top * kTwips, right * kTwips, bottom * kTwips};
}

BarGeometry pixelPlace(std::int32_t left, std::int32_t top, std::int32_t width) {
    return BarGeometry{left * kTwips, top * kTwips, width * kTwips, kBarHeight};
}

// Runs GetWorkArea against fake services that report `area` at `scale`, giving the WorkArea that
// the functions under test read.
WorkArea measured(const PixelRect& area, double scale = 1.0) {
    test::FakeAppServices app;
    app.area = area;
    app.scale = scale;
    WorkArea workArea;
    workArea.GetWorkArea(app);
    return workArea;
}

TEST(DesktopChange, ADockedBarDocksAgainAndADraggedOneStaysWhileAScreenShowsIt) {
    // One 1280 x 1024 screen, a second one of 1024 x 768 to its right.
    const TwipsRect primary = pixelRect(0, 0, 1280, 1024);
    const TwipsRect second = pixelRect(1280, 0, 2304, 768);
    struct Case {
        const char* name;
        PixelRect workArea; ///< after the change
        std::vector<TwipsRect> screens;
        BarGeometry place; ///< the bar now
        bool draggedAway;
        bool collapsed;
        std::optional<BarGeometry> after;
    };
    // Docked cases put the bar on the new work area's bottom. A bottom of 960 gives a top of 960 -
    // 67 = 893. A taskbar of 60 on the left gives left 60 and width 1280 - 60 = 1220. If the work
    // area is unchanged, the place is unchanged.
    const Case cases[] = {
        {"docked: the taskbar grew",
         {0, 0, 1280, 960},
         {primary},
         pixelPlace(0, 957, 1280),
         false,
         false,
         pixelPlace(0, 893, 1280)},
        {"docked: the taskbar went to the left",
         {60, 0, 1280, 1024},
         {primary},
         pixelPlace(0, 927, 1280),
         false,
         false,
         pixelPlace(60, 957, 1220)},
        {"docked: the screen became smaller",
         {0, 0, 1024, 738},
         {pixelRect(0, 0, 1024, 768)},
         pixelPlace(0, 927, 1280),
         false,
         false,
         pixelPlace(0, 671, 1024)},
        {"docked and collapsed: keeps its width",
         {0, 0, 1280, 960},
         {primary},
         pixelPlace(0, 957, 65),
         false,
         true,
         pixelPlace(0, 893, 65)},
        {"docked: nothing changed after all",
         {0, 0, 1280, 994},
         {primary},
         pixelPlace(0, 927, 1280),
         false,
         false,
         pixelPlace(0, 927, 1280)},
        {"dragged up: stays",
         {0, 0, 1280, 960},
         {primary},
         pixelPlace(0, 400, 1280),
         true,
         false,
         std::nullopt},
        {"dragged onto the second screen: stays",
         {0, 0, 1280, 994},
         {primary, second},
         pixelPlace(1400, 600, 800),
         true,
         false,
         std::nullopt},
        {"on the second screen, which was taken away: docked again",
         {0, 0, 1280, 994},
         {primary},
         pixelPlace(1400, 600, 800),
         true,
         false,
         pixelPlace(0, 927, 1280)},
        {"dragged off the screen but for 10 pixels each way: stays",
         {0, 0, 1280, 994},
         {primary},
         BarGeometry{1270 * kTwips, 1014 * kTwips, 400 * kTwips, kBarHeight},
         true,
         false,
         std::nullopt},
        {"dragged off the screen but for 9 pixels across: docked again",
         {0, 0, 1280, 994},
         {primary},
         BarGeometry{1271 * kTwips, 500 * kTwips, 400 * kTwips, kBarHeight},
         true,
         false,
         pixelPlace(0, 927, 1280)},
        {"dragged off the screen but for 9 rows: docked again",
         {0, 0, 1280, 994},
         {primary},
         BarGeometry{100 * kTwips, 1015 * kTwips, 400 * kTwips, kBarHeight},
         true,
         false,
         pixelPlace(0, 927, 1280)},
        {"dragged and collapsed, off every screen: docked, collapsed",
         {0, 0, 1280, 994},
         {primary},
         pixelPlace(-500, 300, 65),
         true,
         true,
         pixelPlace(0, 927, 65)},
        {"dragged, and no screen is known: stays",
         {0, 0, 1280, 994},
         {},
         pixelPlace(-5000, 300, 1280),
         true,
         false,
         std::nullopt},
    };
    // A dragged bar stays while a screen shows at least 10 pixels of it across and 10 rows down.
    // Left 1270 on a 1280-wide screen leaves 10 and stays, while left 1271 leaves 9 and is docked
    // again. With no screen known, it stays. A collapsed bar keeps its width of 65 when docked.
    for (const Case& c : cases) {
        EXPECT_EQ(barAfterDesktopChange(measured(c.workArea), c.screens, c.place, c.draggedAway,
                                        c.collapsed),
                  c.after)
            << c.name;
    }
}

// The cases fix a pixel at 15 twips divided by the screen's own scale. At 175 %, 1920 pixels are
// 1920 * 15 / 1.75 = 16457.1 twips, kept as 16457, and 1080 pixels are 9257.1, kept as 9257.
// Negative coordinates scale the same way.
TEST(DesktopChange, AScreensRectangleInTwipsFollowsItsOwnScale) {
    struct Case {
        const char* name;
        ScreenRect screen;
        TwipsRect twips;
    };
    const Case cases[] = {
        {"logical pixels", {{0, 0, 1280, 1024}, 1.0}, {0, 0, 19200, 15360}},
        {"150 %", {{0, 0, 1920, 1080}, 1.5}, {0, 0, 19200, 10800}},
        {"175 %, a pixel is 8 4/7 twips", {{0, 0, 1920, 1080}, 1.75}, {0, 0, 16457, 9257}},
        {"200 %, right of another screen", {{-3840, 0, 0, 2160}, 2.0}, {-28800, 0, 0, 16200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(twipsOf(c.screen), c.twips) << c.name;
    }
}

// Twips lose a fraction at scales such as 1.75, so this checks that the way back still lands on
// the same pixel for every coordinate from -8000 to 8000. The first miss at a scale is reported
// and ends that scale's run.
TEST(ScreenScale, EveryPixelOfTheScreenComesBackFromTwips) {
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0}) {
        for (std::int32_t pixel = -8000; pixel <= 8000; ++pixel) {
            const std::int32_t back = screenPixelsOfTwips(twipsOfScreenPixels(pixel, scale), scale);
            if (back != pixel) {
                ADD_FAILURE() << "pixel " << pixel << " at scale " << scale << " comes back as "
                              << back;
                break;
            }
        }
    }
}

TEST(ScreenScale, TheDockedBarLiesOnTheWorkAreasEdgesAtEveryScale) {
    // The screens that people have, with the taskbars that Windows draws at each scaling; the
    // bar's edges are worked out in twips and turned into the screen's pixels edge by edge.
    struct Screen {
        std::int32_t width, height;
    };
    const Screen screens[] = {{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    const double scales[] = {1.0, 1.25, 1.5, 1.75, 2.0};
    const std::int32_t taskbars[] = {30, 40, 48, 50, 60, 70, 72, 80};
    for (const Screen& screen : screens) {
        for (const double scale : scales) {
            for (const std::int32_t taskbar : taskbars) {
                for (const bool onTheLeft : {false, true}) {
                    const PixelRect area =
                        onTheLeft ? PixelRect{taskbar, 0, screen.width, screen.height}
                                  : PixelRect{0, 0, screen.width, screen.height - taskbar};
                    const std::string name = std::to_string(screen.width) + "x" +
                                             std::to_string(screen.height) + " at " +
                                             std::to_string(static_cast<int>(scale * 100)) +
                                             " %, a taskbar of " + std::to_string(taskbar) +
                                             (onTheLeft ? " on the left" : " at the bottom");
                    // The bar's edges are in twips. Each is turned into screen pixels separately,
                    // so rounding must make left, right and bottom equal the work area's own pixel
                    // edges.
                    const BarGeometry bar = dockedBar(measured(area, scale), 0, kBarHeight, false);
                    const std::int32_t top = screenPixelsOfTwips(bar.top, scale);
                    EXPECT_EQ(screenPixelsOfTwips(bar.left, scale), area.left) << name;
                    EXPECT_EQ(screenPixelsOfTwips(bar.left + bar.width, scale), area.right) << name;
                    EXPECT_EQ(screenPixelsOfTwips(bar.top + bar.height, scale), area.bottom)
                        << name << ": the bottom edge on the work area's";
                    // The top is rounded on its own, so the height in pixels may differ from 67 *
                    // scale by less than one pixel; at 175 % that is 117.25.
                    EXPECT_LT(std::abs(area.bottom - top - 67 * scale), 1.0)
                        << name << ": 67 logical pixels high";
                }
            }
        }
    }
}

} // namespace
} // namespace ticker
