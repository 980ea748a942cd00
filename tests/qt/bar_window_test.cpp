/*
 * Tests of QtBarWindow as the bar's Qt surface. Each test attaches a BarModel and a
 * RecordingEvents to the window and places it in twips. It then either grabs or renders the
 * painted pixels, or feeds the window synthetic Qt mouse, key, help and close events and checks
 * the lines the events object recorded. Positions convert between twips and whole pixels at 15
 * twips to the pixel. The move-loop tests call runMoveLoop from inside the mouse-down handler, so
 * timers that fire during the loop's own event processing must send the drag and the release.
 */
#include "platform/qt/qt_bar_window.h"

#include "platform/qt/fonts.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/recording_events.h"
#include "window/bar_model.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::waitUntil;

/// Records every event of the bar as one line of text.
class RecordingEvents : public test::RecordingPresses {
  public:
    // Moves go through the base's record helper, giving lines such as "move 40 8 5 5": x and y in
    // pixels, then the button mask and the shift mask.
    void mouseMove(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("move", x, y, button, shift);
    }
    // Only the key code and the shift mask are kept, as in "key 112 7".
    void keyUp(std::int16_t keyCode, std::int16_t shift) override {
        calls.push_back("key " + std::to_string(keyCode) + " " + std::to_string(shift));
    }
    void systemClose() override { calls.push_back("close"); }
};

// Twips per pixel: 100 pixels are 1500 twips.
constexpr std::int32_t kTwips = 15;

class QtBarWindowTest : public ::testing::Test {
  protected:
    QtBarWindowTest() {
        bar.attach(model, events);
        // Places the bar at 100, 500 pixels, 400 pixels wide and kBarInnerHeight pixels high; the
        // geometry test reads that height back as 67.
        bar.move(100 * kTwips, 500 * kTwips, 400 * kTwips, kBarInnerHeight * kTwips);
    }

    QImage painted() { return bar.grab().toImage(); }
    QColor at(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

    // The global point is derived from the local one, so a handler reading either sees the same
    // place.
    void send(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, local, bar.mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(&bar, &event);
    }
    // The reverse of send: the move loop follows global positions, so the local point here is
    // derived from the global one.
    void sendGlobal(QEvent::Type type, QPointF global, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent event(type, bar.mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                 bool autoRepeat = false) {
        // autoRepeat marks the extra press and release events that Qt sends while a key is held
        // down.
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&bar, &event);
    }

    QtTextMeasurer measurer;
    BarModel model{measurer};
    RecordingEvents events;
    QtBarWindow bar;
};

TEST_F(QtBarWindowTest, GeometryIsInTwipsAndRoundsToWholePixels) {
    // 1500, 7500 and 6000 twips divide by 15 into 100, 500 and 400 pixels; 1005 twips of height is
    // 67 pixels.
    EXPECT_EQ(bar.QWidget::geometry(), QRect(100, 500, 400, 67));
    EXPECT_EQ(bar.left(), 1500);
    EXPECT_EQ(bar.top(), 7500);
    EXPECT_EQ(bar.width(), 6000);
    EXPECT_EQ(bar.height(), 1005);

    // Uneven twips land on whole pixels: 1507 / 15 is about 100.5 and becomes 100, and 7492 / 15
    // is about 499.5 and becomes 499. left and top then read back those pixels, 1500 and 7485. 975
    // twips is exactly 65 pixels, so width keeps it.
    bar.move(1507, 7492, 975, 1005);
    EXPECT_EQ(bar.QWidget::geometry(), QRect(100, 499, 65, 67));
    EXPECT_EQ(bar.left(), 1500);
    EXPECT_EQ(bar.top(), 7485);
    EXPECT_EQ(bar.width(), 975);

    // Shown, the window keeps what it was given.
    bar.show();
    bar.move(0, 957 * kTwips, 1280 * kTwips, 1005);
    EXPECT_EQ(bar.top(), 957 * kTwips);
    EXPECT_EQ(bar.width(), 1280 * kTwips);
}

TEST_F(QtBarWindowTest, StartsAsAFramelessTitledWindowWithTheProgramsIcon) {
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(bar.windowType(), Qt::Window);
    EXPECT_EQ(bar.caption(), "Vornic Desktop Ticker");
    EXPECT_EQ(bar.accessibleName(), "Vornic Desktop Ticker");
    // The window icon must offer both a 16 and a 32 pixel size.
    const QList<QSize> sizes = bar.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    // StrongFocus lets the bar take keyboard focus by tab or by click.
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(QtBarWindowTest, CaptionIsTheLocalesBytes) {
    // The caption goes in as bytes and comes back byte for byte, while windowTitle holds those
    // bytes read as UTF-8.
    bar.setCaption("Vornic News: Top Story: Caf\xc3\xa9 & more");
    EXPECT_EQ(bar.windowTitle(), QString::fromUtf8("Vornic News: Top Story: Café & more"));
    EXPECT_EQ(bar.caption(), "Vornic News: Top Story: Caf\xc3\xa9 & more");
}

TEST_F(QtBarWindowTest, TheBarCopiedFromWhatItKeepsIsTheBarDrawnElementByElement) {
    // On a 32-bit image the window fills the covers in over its copy of the rest of the
    // bar; on any other it draws every element. Both must give the same pixels.
    using enum ElementId;
    // The covers are sized to overlap only parts of the headline and the description, so both the
    // covered and the uncovered text reach the compared pixels.
    model.setWidth(HeadlineBand, 335);
    model.setCaption(Headline, "A HEADLINE, HALF UNCOVERED");
    model.setFont(Headline, FontSpec{"D4 Urodovov", 18, false});
    model.setLeft(Headline, 70);
    model.setTop(Headline, 9);
    model.setCaption(Description, "Its description, a part of it uncovered");
    model.setFont(Description, FontSpec{"Arial", 10, true});
    model.setLeft(Description, 70);
    model.setTop(Description, 49);
    model.setTop(HeadlineCover, 24);
    model.setHeight(HeadlineCover, 22);
    model.setLeft(DescriptionCover, 200);
    model.setTop(DescriptionCover, 46);
    model.setWidth(DescriptionCover, 200);
    model.setHeight(DescriptionCover, 26);
    const QSize size = bar.QWidget::size();
    QImage copied(size, QImage::Format_ARGB32_Premultiplied);
    bar.render(&copied);
    QImage drawn(size, QImage::Format_RGB888);
    bar.render(&drawn);
    // Converting both images to RGB32 lets QImage's equality compare the pixels alone, not the two
    // formats.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              drawn.convertToFormat(QImage::Format_RGB32));
}

TEST_F(QtBarWindowTest, ALabelsLastGlyphIsNotCutAtItsAdvance) {
    // A bold capital whose ink reaches past its advance, in the headline's face.
    const FontSpec spec{"D4 Urodovov", 18, false};
    const QFontMetricsF metrics(makeFont(spec, defaultFontDpi()));
    QChar overhanging;
    // Looks for the first capital whose right bearing is -1 or less, meaning its ink reaches at
    // least a pixel past its advance.
    for (char c = 'A'; c <= 'Z' && overhanging.isNull(); ++c) {
        if (metrics.rightBearing(QLatin1Char(c)) <= -1.0) {
            overhanging = QLatin1Char(c);
        }
    }
    // A face with no such capital cannot show a cut glyph, so the test is skipped rather than
    // passed.
    if (overhanging.isNull()) {
        GTEST_SKIP() << "no capital of this face reaches past its advance";
    }
    using enum ElementId;
    // The background and the label's back share one colour, so any other colour past the label's
    // edge must be glyph ink.
    model.setBackground(rgb(1, 2, 3));
    model.setLeft(Headline, 100);
    model.setTop(Headline, 10);
    model.setFont(Headline, spec);
    model.setCaption(Headline, std::string("NEWS") + overhanging.toLatin1());
    model.setBack(Headline, rgb(1, 2, 3));
    model.setFore(Headline, kWhite);
    const QImage image = painted();
    const Element& label = model[Headline];
    // The label's right edge is rounded up to a whole pixel; the three pixel columns just past it
    // are scanned over the label's full height.
    const int right = static_cast<int>(std::ceil(label.left + label.width));
    int ink = 0;
    for (int y = static_cast<int>(label.top); y < label.top + label.height; ++y) {
        for (int x = right; x < right + 3; ++x) {
            ink += at(image, x, y) != QColor(1, 2, 3) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 0) << "the ink of '" << overhanging.toLatin1() << "' past the label's edge";
}

TEST_F(QtBarWindowTest, TheWindowShowsThePointerAndToolTipOfWhereTheMouseIs) {
    bar.show();
    send(QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    // Over (5, 5) the window sets a bitmap cursor; over (390, 30) it sets the plain arrow.
    EXPECT_EQ(bar.cursor().shape(), Qt::BitmapCursor);
    send(QEvent::MouseMove, {390, 30}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor);
    // The program sets the surface's pointer from its move handler.
    bar.setMousePointer(MousePointer::SizeAll);
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeAllCursor);

    // A QHelpEvent is what Qt sends when the mouse rests; the window answers it with the tooltip
    // text of the element under that point.
    QHelpEvent help(QEvent::ToolTip, QPoint(50, 20), bar.mapToGlobal(QPoint(50, 20)));
    QApplication::sendEvent(&bar, &help);
    EXPECT_EQ(QToolTip::text(), "Settings...");
    QHelpEvent none(QEvent::ToolTip, QPoint(390, 30), bar.mapToGlobal(QPoint(390, 30)));
    QApplication::sendEvent(&bar, &none);
    // Polled, because the tooltip can hide later than the event's return, and no tooltip is wanted
    // over (390, 30).
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
}

TEST_F(QtBarWindowTest, MouseEventsReachTheProgramInPixelsWithTheButtonAndShiftMasks) {
    send(QEvent::MouseButtonPress, {12.5, 30}, Qt::RightButton, Qt::RightButton,
         Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, {12.5, 30}, Qt::RightButton, Qt::NoButton,
         Qt::ControlModifier);
    send(QEvent::MouseMove, {40, 8}, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton,
         Qt::ShiftModifier | Qt::AltModifier);
    send(QEvent::MouseButtonPress, {1, 2}, Qt::MiddleButton, Qt::MiddleButton);
    // Masks: left 1, right 2, middle 4; shift 1, control 2, alt 4. Right with control gives "2 2",
    // left and middle with shift and alt give "5 5", and middle alone gives "4 0". Coordinates
    // stay unrounded pixels, as 12.5 shows.
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 12.5 30 2 2", "up 12.5 30 2 2",
                                                      "move 40 8 5 5", "down 1 2 4 0"}));
}

TEST(ShiftState, TheShiftMaskOfQtsModifiers) {
    // Meta and keypad add nothing: control, alt and meta together give 6, and keypad alone gives
    // 0.
    EXPECT_EQ(shiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(shiftState(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier), 6);
    EXPECT_EQ(shiftState(Qt::KeypadModifier), 0);
}

TEST_F(QtBarWindowTest, AHeldKeyReachesTheProgramOnceAtItsRelease) {
    // A held key repeats its press and its release; the program hears the one release.
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // Only the final release without autoRepeat is recorded: F1 becomes 112, and shift, control
    // and alt become 7. The release of Qt::Key_unknown yields no line.
    sendKey(QEvent::KeyPress, Qt::Key_F1, all);
    sendKey(QEvent::KeyRelease, Qt::Key_F1, all, true);
    sendKey(QEvent::KeyPress, Qt::Key_F1, all, true);
    sendKey(QEvent::KeyRelease, Qt::Key_F1, all);
    sendKey(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"key 112 7"}));
}

TEST_F(QtBarWindowTest, TheSystemClosingTheWindowAsksTheProgramAndLeavesItOpen) {
    bar.show();
    // close() returns false because the window refuses the close event and only reports
    // systemClose to the events.
    EXPECT_FALSE(bar.close());
    EXPECT_EQ(events.calls, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(bar.isVisible());
}

TEST_F(QtBarWindowTest, TopMostAndStateChangesKeepThePlace) {
    bar.show();
    // The place is saved because changing window flags in Qt hides the widget; the test requires
    // the same geometry and a visible window afterwards.
    const QRect place = bar.QWidget::geometry();
    bar.setTopMost(true);
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(bar.QWidget::geometry(), place);
    EXPECT_TRUE(bar.isVisible());

    // Minimised must survive the flag change in between.
    bar.setWindowState(WindowState::Minimised);
    EXPECT_EQ(bar.windowState(), WindowState::Minimised);
    bar.setTopMost(false);
    EXPECT_FALSE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(bar.windowState(), WindowState::Minimised);
    bar.setWindowState(WindowState::Normal);
    EXPECT_EQ(bar.windowState(), WindowState::Normal);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.QWidget::geometry(), place);
}

TEST_F(QtBarWindowTest, TheMoveLoopFollowsTheMouseUntilReleaseWhileTimersGoOn) {
    bar.show();
    QtTimerFactory timers;
    auto timer = timers.createTimer();
    int ticks = 0;
    timer->onTimer([&] { ++ticks; });
    timer->setInterval(5);
    timer->setEnabled(true);

    const QPointF pressed = bar.mapToGlobal(QPointF(300, 30));
    // Stays -1 unless the user timer acts, so a drag that never ran fails the check of at least 2.
    int ticksInLoop = -1;
    QTimer user; // the user drags once the timer has ticked twice inside the loop
    int ticksAtPress = 0;
    // Waits for two ticks counted from the press, which proves the program's timer runs inside the
    // loop, then drags by (30, 40) and releases.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (ticks < ticksAtPress + 2) {
            return;
        }
        user.stop();
        sendGlobal(QEvent::MouseMove, pressed + QPointF(30, 40), Qt::NoButton, Qt::LeftButton);
        ticksInLoop = ticks - ticksAtPress;
        sendGlobal(QEvent::MouseButtonRelease, pressed + QPointF(30, 40), Qt::LeftButton,
                   Qt::NoButton);
    });
    // runMoveLoop is entered from the mouse-down handler and returns on the release, so the press
    // is the only recorded call.
    events.onMouseDown = [&] {
        ticksAtPress = ticks;
        user.start(5);
        bar.runMoveLoop();
    };
    sendGlobal(QEvent::MouseButtonPress, pressed, Qt::LeftButton, Qt::LeftButton);

    EXPECT_GE(ticksInLoop, 2);
    // Dragged by 30, 40 from (100, 500), the bar is at (130, 540), which is 1950 and 8100 twips.
    EXPECT_EQ(bar.QWidget::pos(), QPoint(130, 540));
    EXPECT_EQ(bar.left(), 130 * kTwips);
    EXPECT_EQ(bar.top(), 540 * kTwips);
    // The loop took the move and the release, as a title bar would.
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 300 30 1 0"}));
}

TEST_F(QtBarWindowTest, EscapeEndsTheMoveWhereItBegan) {
    bar.show();
    const QPointF pressed = bar.mapToGlobal(QPointF(300, 30));
    events.onMouseDown = [&] {
        // The zero-delay shot fires only once the move loop processes events, so the drag happens
        // inside the loop.
        QTimer::singleShot(0, [&] {
            sendGlobal(QEvent::MouseMove, pressed + QPointF(-50, -60), Qt::NoButton,
                       Qt::LeftButton);
            // Moved by (-50, -60) the bar is at (50, 440) until Escape puts it back at (100, 500).
            EXPECT_EQ(bar.QWidget::pos(), QPoint(50, 440));
            sendKey(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        });
        bar.runMoveLoop();
    };
    sendGlobal(QEvent::MouseButtonPress, pressed, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(bar.QWidget::pos(), QPoint(100, 500));
}

TEST_F(QtBarWindowTest, NoMoveLoopWithoutAHeldButton) {
    bar.show();
    bar.runMoveLoop(); // returns at once
    EXPECT_EQ(bar.QWidget::pos(), QPoint(100, 500));
}

TEST_F(QtBarWindowTest, TheAccessibleDescriptionIsTheHeadlineAndTheDescriptionOnShow) {
    using enum ElementId;
    // "&&" in a caption reads as one "&" in the description, and the headline and the description
    // are joined by a newline.
    model.setCaption(Headline, "MARKETS && RATES");
    model.setCaption(Description, "Rates held at 5%");
    // modelChanged is what refreshes the accessible description from the model.
    bar.modelChanged();
    EXPECT_EQ(bar.accessibleDescription(), "MARKETS & RATES\nRates held at 5%");
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), "MARKETS & RATES\nRates held at 5%");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Vornic Desktop Ticker");

    // An empty description drops the joining newline along with its text.
    model.setCaption(Description, "");
    bar.modelChanged();
    EXPECT_EQ(accessible->text(QAccessible::Description), "MARKETS & RATES");
}

} // namespace
} // namespace ticker
