#include "platform/qt/qt_bar_window.h"

#include "platform/qt/fonts.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"
#include "window/bar_model.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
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
class RecordingEvents : public BarEvents {
  public:
    std::vector<std::string> calls;
    std::function<void()> onMouseDown;

    void mouseDown(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("down", x, y, button, shift);
        if (onMouseDown) {
            onMouseDown();
        }
    }
    void mouseUp(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("up", x, y, button, shift);
    }
    void mouseMove(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("move", x, y, button, shift);
    }
    void keyUp(std::int16_t keyCode, std::int16_t shift) override {
        calls.push_back("key " + std::to_string(keyCode) + " " + std::to_string(shift));
    }
    void systemClose() override { calls.push_back("close"); }

  private:
    void record(const char* what, double x, double y, std::int16_t button, std::int16_t shift) {
        std::ostringstream line;
        line << what << " " << x << " " << y << " " << button << " " << shift;
        calls.push_back(line.str());
    }
};

constexpr std::int32_t kTwips = 15;

class QtBarWindowTest : public ::testing::Test {
  protected:
    QtBarWindowTest() {
        bar.attach(model, events);
        bar.move(100 * kTwips, 500 * kTwips, 400 * kTwips, kBarInnerHeight * kTwips);
    }

    QImage painted() { return bar.grab().toImage(); }
    QColor at(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

    void send(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, local, bar.mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(&bar, &event);
    }
    void sendGlobal(QEvent::Type type, QPointF global, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QMouseEvent event(type, bar.mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                 bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&bar, &event);
    }

    QtTextMeasurer measurer;
    BarModel model{measurer};
    RecordingEvents events;
    QtBarWindow bar;
};

TEST_F(QtBarWindowTest, GeometryIsInTwipsAndRoundsToWholePixels) {
    EXPECT_EQ(bar.QWidget::geometry(), QRect(100, 500, 400, 67));
    EXPECT_EQ(bar.left(), 1500);
    EXPECT_EQ(bar.top(), 7500);
    EXPECT_EQ(bar.width(), 6000);
    EXPECT_EQ(bar.height(), 1005);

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
    const QList<QSize> sizes = bar.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(QtBarWindowTest, CaptionIsTheLocalesBytes) {
    bar.setCaption("Vornic News: Top Story: Caf\xc3\xa9 & more");
    EXPECT_EQ(bar.windowTitle(), QString::fromUtf8("Vornic News: Top Story: Café & more"));
    EXPECT_EQ(bar.caption(), "Vornic News: Top Story: Caf\xc3\xa9 & more");
}

TEST_F(QtBarWindowTest, PaintsTheModelBackToFront) {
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

    const QImage image = painted();
    ASSERT_EQ(image.size(), QSize(400, 67));
    EXPECT_EQ(at(image, 390, 60), QColor(20, 56, 104)) << "the window's background";
    EXPECT_EQ(at(image, 100, 20), QColor(0, 200, 0)) << "the cover lies over the label";
    EXPECT_EQ(at(image, 160, 10), QColor(0, 200, 0));
    const int labelRight = static_cast<int>(150 + label.width);
    EXPECT_EQ(at(image, labelRight + 3, 20), QColor(200, 0, 0)) << "the band beside the label";
    EXPECT_EQ(at(image, 185, 6), QColor(0, 0, 200)) << "the label's own background";

    int white = 0;
    for (int y = 5; y < 5 + static_cast<int>(label.height); ++y) {
        for (int x = 182; x < labelRight; ++x) {
            const QColor c = at(image, x, y);
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    EXPECT_GT(white, 30) << "the text in the label's fore colour";

    const QImage logo(QStringLiteral(":/pictures/logo"));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(at(image, 50, 20), QColor(logo.pixel(50, 20))) << "the logo at its place";
    const QImage plate(QStringLiteral(":/pictures/nameplate"));
    EXPECT_EQ(at(image, 30, 55), QColor(plate.pixel(30, 10)));
}

TEST_F(QtBarWindowTest, AfterAnyChangeTheBarPaintsAsANewWindowWouldPaintIt) {
    // The window keeps the bar without the wipe's covers to copy from; whatever changes,
    // it paints what a window that never saw the bar before paints.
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
    for (const Case& c : cases) {
        painted(); // the window has painted the bar before the change
        c.change(model);
        bar.modelChanged();
        QtBarWindow fresh;
        fresh.attach(model, events);
        fresh.QWidget::resize(bar.QWidget::size());
        EXPECT_EQ(painted(), fresh.grab().toImage()) << c.name;
    }
    // Over the cover, the label is on top: its background below the capitals.
    const Element& label = model[Headline];
    const int x = static_cast<int>(label.left + label.width) - 2;
    const int y = static_cast<int>(label.top + label.height) - 1;
    ASSERT_GE(y, model[DescriptionCover].top);
    ASSERT_GE(x, model[HeadlineCover].left + model[HeadlineCover].width); // beside the other cover
    EXPECT_EQ(at(painted(), x, y), QColor(255, 255, 255))
        << "the headline's background over the description's cover";
}

TEST_F(QtBarWindowTest, TheBarCopiedFromWhatItKeepsIsTheBarDrawnElementByElement) {
    // On a 32-bit image the window fills the covers in over its copy of the rest of the
    // bar; on any other it draws every element. Both must give the same pixels.
    using enum ElementId;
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
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              drawn.convertToFormat(QImage::Format_RGB32));
}

TEST_F(QtBarWindowTest, HiddenElementsAreNotPainted) {
    using enum ElementId;
    model.setBackground(rgb(1, 2, 3));
    for (const ElementId id : {Logo, CollapseButton, ExpandButton}) {
        model.setVisible(id, false);
    }
    const QImage image = painted();
    EXPECT_EQ(at(image, 5, 5), QColor(1, 2, 3));
    EXPECT_EQ(at(image, 50, 20), QColor(1, 2, 3));
}

TEST_F(QtBarWindowTest, ALabelsLastGlyphIsNotCutAtItsAdvance) {
    // A bold capital whose ink reaches past its advance, in the headline's face.
    const FontSpec spec{"D4 Urodovov", 18, false};
    const QFontMetricsF metrics(makeFont(spec, defaultFontDpi()));
    QChar overhanging;
    for (char c = 'A'; c <= 'Z' && overhanging.isNull(); ++c) {
        if (metrics.rightBearing(QLatin1Char(c)) <= -1.0) {
            overhanging = QLatin1Char(c);
        }
    }
    if (overhanging.isNull()) {
        GTEST_SKIP() << "no capital of this face reaches past its advance";
    }
    using enum ElementId;
    model.setBackground(rgb(1, 2, 3));
    model.setLeft(Headline, 100);
    model.setTop(Headline, 10);
    model.setFont(Headline, spec);
    model.setCaption(Headline, std::string("NEWS") + overhanging.toLatin1());
    model.setBack(Headline, rgb(1, 2, 3));
    model.setFore(Headline, kWhite);
    const QImage image = painted();
    const Element& label = model[Headline];
    const int right = static_cast<int>(std::ceil(label.left + label.width));
    int ink = 0;
    for (int y = static_cast<int>(label.top); y < label.top + label.height; ++y) {
        for (int x = right; x < right + 3; ++x) {
            ink += at(image, x, y) != QColor(1, 2, 3) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 0) << "the ink of '" << overhanging.toLatin1() << "' past the label's edge";
}

TEST_F(QtBarWindowTest, RepaintsByItselfWhenTheModelChanged) {
    bar.show();
    ASSERT_TRUE(waitUntil([&] { return bar.paintedRevision() == model.revision(); }));
    model.setFill(ElementId::HeadlineCover, rgb(9, 9, 9));
    ASSERT_NE(bar.paintedRevision(), model.revision());
    bar.modelChanged();
    EXPECT_TRUE(waitUntil([&] { return bar.paintedRevision() == model.revision(); }));
}

/// The areas of the bar's paints.
class PaintedAreas : public QObject {
  public:
    explicit PaintedAreas(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST_F(QtBarWindowTest, APaintWhileAHandlerRunsDoesNotStandForTheRepaintItsEndAsksFor) {
    bar.show();
    ASSERT_TRUE(waitUntil([&] { return bar.paintedRevision() == model.revision(); }));
    const PaintedAreas areas(bar);
    // A handler changes an element, then waits for a download, meanwhile the window system
    // has one corner of the bar painted again: that paint sees the new model.
    model.setFill(ElementId::HeadlineCover, rgb(9, 9, 9));
    bar.repaint(0, 0, 1, 1);
    ASSERT_EQ(bar.paintedRevision(), model.revision());
    ASSERT_EQ(areas.painted, QRegion(0, 0, 1, 1));

    // The handler ends: the element's whole place is painted.
    bar.modelChanged();
    const Element& band = model[ElementId::HeadlineCover];
    const QRect place = QRectF(band.left, band.top, band.width, band.height).toAlignedRect();
    EXPECT_TRUE(waitUntil([&] { return areas.painted.contains(place); }));
}

TEST_F(QtBarWindowTest, ToolTipAndPointerFollowTheElementUnderTheMouse) {
    using enum ElementId;
    model.setCaption(Headline, "HEADLINE");
    model.setToolTip(Headline, "Click for Full Story");
    model.setPointer(Headline, ElementPointer::Hand);
    model.setLeft(Headline, 200);
    model.setCaption(Description, "Description");
    model.setLeft(Description, 200);
    model.setTop(Description, 48);
    bar.setMousePointer(MousePointer::SizeAll);

    struct Case {
        QPointF at;
        const char* toolTip;
        Qt::CursorShape pointer;
    };
    const Case cases[] = {
        {{5, 5}, "Collapse", Qt::BitmapCursor},
        {{20, 5}, "Minimise", Qt::BitmapCursor},
        {{35, 5}, "Close", Qt::BitmapCursor},
        {{50, 20}, "Settings...", Qt::BitmapCursor},
        {{30, 55}, "Visit the Vornic Website...", Qt::BitmapCursor},
        {{205, 10}, "Click for Full Story", Qt::BitmapCursor},
        {{205, 52}, "", Qt::ArrowCursor},   // a label with the default pointer
        {{100, 20}, "", Qt::SizeAllCursor}, // a filled rectangle: the surface
        {{390, 30}, "", Qt::SizeAllCursor}, // the bare surface
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar.toolTipAt(c.at).toStdString(), c.toolTip) << c.at.x() << "," << c.at.y();
        const QCursor cursor = bar.cursorAt(c.at);
        EXPECT_EQ(cursor.shape(), c.pointer) << c.at.x() << "," << c.at.y();
        if (c.pointer == Qt::BitmapCursor) {
            EXPECT_EQ(cursor.hotSpot(), QPoint(5, 0));
        }
    }
    bar.setMousePointer(MousePointer::Default);
    EXPECT_EQ(bar.cursorAt({390, 30}).shape(), Qt::ArrowCursor);
}

TEST_F(QtBarWindowTest, TheWindowShowsThePointerAndToolTipOfWhereTheMouseIs) {
    bar.show();
    send(QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.cursor().shape(), Qt::BitmapCursor);
    send(QEvent::MouseMove, {390, 30}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor);
    // The program sets the surface's pointer from its move handler.
    bar.setMousePointer(MousePointer::SizeAll);
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeAllCursor);

    QHelpEvent help(QEvent::ToolTip, QPoint(50, 20), bar.mapToGlobal(QPoint(50, 20)));
    QApplication::sendEvent(&bar, &help);
    EXPECT_EQ(QToolTip::text(), "Settings...");
    QHelpEvent none(QEvent::ToolTip, QPoint(390, 30), bar.mapToGlobal(QPoint(390, 30)));
    QApplication::sendEvent(&bar, &none);
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
}

TEST_F(QtBarWindowTest, MouseEventsReachTheProgramInPixelsWithTheFormsButtonAndShiftMasks) {
    send(QEvent::MouseButtonPress, {12.5, 30}, Qt::RightButton, Qt::RightButton,
         Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, {12.5, 30}, Qt::RightButton, Qt::NoButton,
         Qt::ControlModifier);
    send(QEvent::MouseMove, {40, 8}, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton,
         Qt::ShiftModifier | Qt::AltModifier);
    send(QEvent::MouseButtonPress, {1, 2}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 12.5 30 2 2", "up 12.5 30 2 2",
                                                      "move 40 8 5 5", "down 1 2 4 0"}));
}

TEST(ShiftState, TheShiftMaskOfQtsModifiers) {
    EXPECT_EQ(shiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(shiftState(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier), 6);
    EXPECT_EQ(shiftState(Qt::KeypadModifier), 0);
}

TEST_F(QtBarWindowTest, AReleasedKeyReachesTheProgramOnceWithItsShiftState) {
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    sendKey(QEvent::KeyPress, Qt::Key_F1, all);
    sendKey(QEvent::KeyRelease, Qt::Key_F1, all, true); // auto-repeat
    sendKey(QEvent::KeyRelease, Qt::Key_F1, all);
    sendKey(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier); // a key the program never reads
    sendKey(QEvent::KeyRelease, Qt::Key_F2, all);
    sendKey(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    using namespace shift_mask;
    const auto key = [](int code, int shift) {
        return "key " + std::to_string(code) + " " + std::to_string(shift);
    };
    EXPECT_EQ(events.calls, (std::vector<std::string>{key(key_code::F1, Shift | Ctrl | Alt)}));
}

TEST_F(QtBarWindowTest, TheSystemClosingTheWindowAsksTheProgramAndLeavesItOpen) {
    bar.show();
    EXPECT_FALSE(bar.close());
    EXPECT_EQ(events.calls, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(bar.isVisible());
}

TEST_F(QtBarWindowTest, TopMostAndStateChangesKeepThePlace) {
    bar.show();
    const QRect place = bar.QWidget::geometry();
    bar.setTopMost(true);
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(bar.QWidget::geometry(), place);
    EXPECT_TRUE(bar.isVisible());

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
    int ticksInLoop = -1;
    QTimer user; // the user drags once the timer has ticked twice inside the loop
    int ticksAtPress = 0;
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
    events.onMouseDown = [&] {
        ticksAtPress = ticks;
        user.start(5);
        bar.runMoveLoop();
    };
    sendGlobal(QEvent::MouseButtonPress, pressed, Qt::LeftButton, Qt::LeftButton);

    EXPECT_GE(ticksInLoop, 2);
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
        QTimer::singleShot(0, [&] {
            sendGlobal(QEvent::MouseMove, pressed + QPointF(-50, -60), Qt::NoButton,
                       Qt::LeftButton);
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
    model.setCaption(Headline, "MARKETS && RATES");
    model.setCaption(Description, "Rates held at 5%");
    bar.modelChanged();
    EXPECT_EQ(bar.accessibleDescription(), "MARKETS & RATES\nRates held at 5%");
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), "MARKETS & RATES\nRates held at 5%");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Vornic Desktop Ticker");

    model.setCaption(Description, "");
    bar.modelChanged();
    EXPECT_EQ(accessible->text(QAccessible::Description), "MARKETS & RATES");
}

} // namespace
} // namespace ticker
