// The bar, its pointer and the icon on a screen of two device pixels to the logical pixel:
// the pictures drawn at twice the size, not the ordinary ones enlarged. Qt fixes a process's
// scale when it starts, so each test runs again in a copy of this program at
// QT_SCALE_FACTOR=2 unless this one already runs so.
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_pictures.h"
#include "platform/qt/qt_settings_dialog.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/settings_dialog.h"
#include "settings/settings_dialog_model.h"
#include "window/bar_model.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <string>

namespace ticker {
namespace {

constexpr std::int32_t kTwips = 15;

/// Whether this process paints at two device pixels to the logical pixel. When it does not,
/// the test at hand runs in a copy of this program at QT_SCALE_FACTOR=2, whose result
/// becomes this test's, and the answer is false.
bool atDoubleDensity() {
    if (qApp->devicePixelRatio() == 2.0) {
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QString::fromLatin1(test->test_suite_name()),
                         QString::fromLatin1(test->name()))});
    const bool ended = copy.waitForFinished(60000);
    const std::string output = QString::fromLocal8Bit(copy.readAll()).toStdString();
    EXPECT_TRUE(ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0 &&
                output.find("[  PASSED  ] 1 test.") != std::string::npos)
        << "the test at QT_SCALE_FACTOR=2:\n"
        << output;
    return false;
}

/// `picture` enlarged to twice its size, each pixel a square of four: what a view that
/// scaled the ordinary picture would show at best.
QImage doubled(const QImage& picture) {
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

/// The pixels of `rect` of `image` (device pixels) equal those of `picture` from `from`.
bool samePixels(const QImage& image, QRect rect, const QImage& picture, QPoint from) {
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            if (image.pixel(rect.left() + x, rect.top() + y) !=
                picture.pixel(from.x() + x, from.y() + y)) {
                return false;
            }
        }
    }
    return true;
}

class NoEvents : public BarEvents {
  public:
    void mouseDown(double, double, std::int16_t, std::int16_t) override {}
    void mouseUp(double, double, std::int16_t, std::int16_t) override {}
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override {}
};

TEST(DoubleDensity, TheBarPaintsThePicturesDrawnAtTwiceTheSize) {
    if (!atDoubleDensity()) {
        return;
    }
    QtTextMeasurer measurer;
    BarModel model{measurer};
    NoEvents events;
    QtBarWindow bar;
    bar.attach(model, events);
    bar.move(0, 0, 400 * kTwips, kBarInnerHeight * kTwips);

    struct Case {
        const char* picture;
        QRect place;    ///< logical pixels of the bar where the picture shows uncovered
        QPoint from;    ///< the logical pixel of the picture at the place's top-left
        bool collapsed; ///< the bar collapsed: the expand button shows
    };
    const Case cases[] = {
        {"logo", {0, 10, 65, 35}, {0, 10}, false}, // below the buttons, left of the band
        {"logo", {40, 0, 25, 10}, {40, 0}, false}, // right of the buttons
        {"nameplate", {0, 45, 65, 22}, {0, 0}, false}, {"collapse", {0, 0, 10, 10}, {0, 0}, false},
        {"minimise", {15, 0, 10, 10}, {0, 0}, false},  {"close", {30, 0, 10, 10}, {0, 0}, false},
        {"expand", {0, 0, 10, 10}, {0, 0}, true},
    };
    for (const Case& c : cases) {
        model.setVisible(ElementId::CollapseButton, !c.collapsed);
        model.setVisible(ElementId::ExpandButton, c.collapsed);
        const QImage image = bar.grab().toImage();
        ASSERT_EQ(image.size(), QSize(800, 134)) << "device pixels";
        const QString name = QStringLiteral(":/pictures/") + QString::fromLatin1(c.picture);
        const QImage large(name + QStringLiteral("@2x"));
        ASSERT_EQ(large.size(), QImage(name).size() * 2) << c.picture;
        const QRect device(c.place.topLeft() * 2, c.place.size() * 2);
        EXPECT_TRUE(samePixels(image, device, large, c.from * 2))
            << c.picture << ": the double-size picture's pixels at " << c.place.x() << ","
            << c.place.y();
        EXPECT_FALSE(samePixels(image, device, doubled(QImage(name)), c.from * 2))
            << c.picture << ": not the ordinary picture enlarged";
    }
}

TEST(DoubleDensity, TheHandAndTheIconAreTheirDoubleSizeDrawings) {
    if (!atDoubleDensity()) {
        return;
    }
    QtTextMeasurer measurer;
    BarModel model{measurer};
    NoEvents events;
    QtBarWindow bar;
    bar.attach(model, events);
    bar.move(0, 0, 400 * kTwips, kBarInnerHeight * kTwips);
    const QImage hand =
        QImage(QStringLiteral(":/pointer/hand@2x")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(hand.size(), QSize(64, 64));

    // Over the logo, and over the settings dialog's credit line.
    SettingsDialogModel dialogModel;
    class : public SettingsDialogEvents {
        void checkClicked(std::size_t) override {}
        void keyPress(std::size_t, std::int16_t&) override {}
        bool acceptPaste(std::size_t, const std::string&) override { return false; }
        void textEdited(std::size_t, const std::string&) override {}
        void buttonClicked(std::size_t) override {}
        void labelClicked(std::size_t) override {}
        void closedByUser() override {}
    } dialogEvents;
    QtSettingsDialogView dialog(dialogModel, dialogEvents, bar);
    dialog.modelChanged();
    const QWidget* credit = dialog.widget()->findChild<QWidget*>(
        QString::fromLatin1(dialogModel.controls[dialog_control::CreditLabel].name));
    ASSERT_NE(credit, nullptr);
    struct Case {
        const char* where;
        QCursor cursor;
    };
    const Case cases[] = {{"the logo", bar.cursorAt({50, 20})},
                          {"the credit line", credit->cursor()}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.cursor.shape(), Qt::BitmapCursor) << c.where;
        const QPixmap pixmap = c.cursor.pixmap();
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0) << c.where;
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), hand) << c.where;
        // The hot spot in logical pixels (Qt's X11 platform takes it in the picture's own).
        EXPECT_EQ(c.cursor.hotSpot(), QPoint(5, 0)) << c.where;
    }
    EXPECT_GT(qAlpha(hand.pixel(10, 0)), 128) << "the hot spot, (10, 0) of the picture, is ink";

    // The window's 32-pixel icon at this density is the icon drawn at 64.
    const QImage icon = bar.windowIcon().pixmap(QSize(32, 32), 2.0).toImage();
    const QImage drawn = QImage(QStringLiteral(":/icon/64")).convertToFormat(icon.format());
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_TRUE(samePixels(icon, icon.rect(), drawn, {0, 0}));
}

} // namespace
} // namespace ticker
