/*
 * Tests QtMessageBox and messageBoxLook, which turns a message's text, title and numeric style
 * into a Qt box's text, title and icon. The modal tests arm answerTheBox before calling show,
 * because show blocks until the box is answered. The poller then finds the box as the active modal
 * widget, runs the test's checks on it and clicks OK.
 */
#include "platform/qt/qt_message_box.h"

#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_timers.h"
#include "tests/qt/qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace ticker {
namespace {

TEST(MessageBoxLook, TextTitleAndIconOfTheWindowsStyles) {
    struct Case {
        std::int32_t style;
        QMessageBox::Icon icon;
    };
    // Style numbers map to icons: 0 gives none, the Exclamation constant gives Warning, 16
    // Critical, 32 Question and 64 Information.
    for (const Case& c :
         {Case{mb_style::OkOnly, QMessageBox::NoIcon},
          Case{mb_style::Exclamation, QMessageBox::Warning}, Case{16, QMessageBox::Critical},
          Case{32, QMessageBox::Question}, Case{64, QMessageBox::Information}}) {
        EXPECT_EQ(messageBoxLook("x", "t", c.style).icon, c.icon) << c.style;
    }
    // CRLF line ends become LF, and an empty title falls back to the program's own title.
    const MessageBoxLook look =
        messageBoxLook("Could not initialize digital sound system\r\n(error code: 3)", "", 0);
    EXPECT_EQ(look.text, "Could not initialize digital sound system\n(error code: 3)");
    EXPECT_EQ(look.title, "Vornic Desktop Ticker");
    EXPECT_EQ(messageBoxLook("", "Settings", 48).title, "Settings");
    // Text bytes are read as UTF-8.
    EXPECT_EQ(messageBoxLook("Caf\xc3\xa9", "", 0).text, QString::fromUtf8("Café"));
}

/// Runs `whileOpen` with the message box once it is on screen, then presses its OK.
void answerTheBox(std::function<void(QMessageBox&)> whileOpen) {
    // Heap-allocated because it must outlive this call and run while show blocks; deleteLater
    // frees it once the box is found.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, whileOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Earlier ticks, before any modal box is showing, just keep polling.
        if (!box || !box->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        whileOpen(*box);
        // Clicking OK ends the box's modal run, which lets show return.
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(5);
}

TEST(QtMessageBox, ShowsAModalBoxInFrontOfItsParentAndWaitsForTheUser) {
    QtBarWindow bar;
    bar.show();
    QtMessageBox messages;
    bool seen = false;
    answerTheBox([&](QMessageBox& box) {
        seen = true;
        EXPECT_EQ(box.text(), "Top Story Hold Time\nmust not be less");
        EXPECT_EQ(box.windowTitle(), "Settings");
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.parentWidget(), &bar);
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(box.buttons().size(), 1);
    });
    messages.show("Top Story Hold Time\r\nmust not be less", "Settings", mb_style::Exclamation,
                  &bar);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtMessageBox, WithoutAParentTheBoxStaysOnTopOfTheBar) {
    QtMessageBox messages;
    bool seen = false;
    answerTheBox([&](QMessageBox& box) {
        seen = true;
        // With no parent, WindowStaysOnTopHint is what keeps the box above the bar.
        EXPECT_EQ(box.parentWidget(), nullptr);
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box.windowTitle(), "Vornic Desktop Ticker");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
    });
    messages.show("Registered", "", mb_style::OkOnly, nullptr);
    EXPECT_TRUE(seen);
}

TEST(QtMessageBox, TheProgramsTimersWaitWhileTheBoxIsOpen) {
    QtTimerFactory timers;
    auto timer = timers.createTimer();
    int ticks = 0;
    timer->onTimer([&] { ++ticks; });
    timer->setInterval(5);
    timer->setEnabled(true);

    QtMessageBox messages;
    int ticksWhileOpen = -1;
    answerTheBox([&](QMessageBox&) {
        // The yardstick waits ten of its own 5 ms ticks, time in which the program's 5 ms timer
        // would have fired had it been running.
        test::Yardstick yardstick(5);
        yardstick.waitTicks(10);
        ticksWhileOpen = ticks;
    });
    messages.show("Wait", "", mb_style::OkOnly, nullptr);
    EXPECT_EQ(ticksWhileOpen, 0);
    // Once the box closes, the program's timer ticks again.
    EXPECT_TRUE(test::waitUntil([&] { return ticks >= 2; }));
}

} // namespace
} // namespace ticker
