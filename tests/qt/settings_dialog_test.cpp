/*
 * Tests the Qt settings dialog in three layers. First, typedCharacterCodes is tested on its own:
 * it maps a key event to the character codes the view reports. Next, the DialogView fixture drives
 * QtSettingsDialogView over a model the test owns, with a recorder for events. The view must lay
 * out, colour and order its controls as the model says. It must report every user action as a
 * string and change nothing by itself, and modelChanged must copy the model back into the widgets.
 * Last, the SettingsDialog fixture wires the program's FrmSettings to fakes and to a temp folder
 * holding settings.ini, so opening, editing, OK, warnings and closing are tested end to end.
 */
#include "platform/qt/qt_settings_dialog.h"

#include "app/alert_sound.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_message_box.h"
#include "settings/frm_settings.h"
#include "settings/settings.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/fakes.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_files.h"
#include "window/bar_scheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ticker {
namespace {

using namespace dialog_control;

using test::waitUntil;

// --- the character codes of key presses ---------------------------------------------------

TEST(TypedCharacterCodes, KeysTypeTheirCharacterCodes) {
    // Each case is a key event as Qt would build it, with the codes typedCharacterCodes must
    // return. An empty list means the key types no character.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::vector<std::int16_t> codes;
    };
    // The key and the text are both needed. Control+Backspace carries the text 127 and gives code
    // 127, but Delete carries the same text and gives nothing. Alt+O has text but no code. The
    // text "12" gives one code per character.
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", {53}},
        {Qt::Key_5, Qt::KeypadModifier, "5", {53}},
        {Qt::Key_A, Qt::NoModifier, "a", {97}},
        {Qt::Key_A, Qt::ShiftModifier, "A", {65}},
        {Qt::Key_Space, Qt::NoModifier, " ", {32}},
        {Qt::Key_Minus, Qt::NoModifier, "-", {45}},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", {8}},
        {Qt::Key_Backspace, Qt::ControlModifier, "\x7f", {127}},
        {Qt::Key_Return, Qt::NoModifier, "\r", {13}},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", {13}},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", {27}},
        {Qt::Key_C, Qt::ControlModifier, "\x03", {3}},
        {Qt::Key_V, Qt::ControlModifier, "\x16", {22}},
        {Qt::Key_X, Qt::ControlModifier, "\x18", {24}},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16", {22}},
        {Qt::Key_E, Qt::NoModifier, "\xc3\xa9", {'?'}}, // beyond the test's code page
        {Qt::Key_unknown, Qt::NoModifier, "12", {49, 50}},
        {Qt::Key_unknown, Qt::NoModifier, "\xf0\x9f\x98\x80", {'?'}}, // beyond the BMP
        {Qt::Key_unknown, Qt::NoModifier, "\xe2\x80\x8d", {'?'}},     // zero-width joiner
        // No character: moving about, editing keys, mnemonics, function keys.
        {Qt::Key_Tab, Qt::NoModifier, "\t", {}},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", {}},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", {}},
        {Qt::Key_Left, Qt::NoModifier, "", {}},
        {Qt::Key_Home, Qt::NoModifier, "", {}},
        {Qt::Key_End, Qt::ShiftModifier, "", {}},
        {Qt::Key_Insert, Qt::ShiftModifier, "", {}},
        {Qt::Key_O, Qt::AltModifier, "o", {}},
        {Qt::Key_F2, Qt::NoModifier, "", {}},
        {Qt::Key_1, Qt::ControlModifier, "1", {}},
    };
    for (const Case& c : cases) {
        // The event is only built, never sent, so no widget sees it; only the mapping is tested.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        EXPECT_EQ(typedCharacterCodes(event), c.codes) << c.key << " " << c.text;
    }
}

// --- the view on its own, with a model the test owns ----------------------------------------

using RecordingEvents = test::RecordingDialogEvents;

/// The dialog's model as the load steps leave it, with "6" and "12" in the boxes.
SettingsDialogModel loadedModel() {
    // The checked, "Y" check boxes and the bar colour copy what the load steps set. OK and the
    // credit line are centred by taking half the control's width from half the inner width, in the
    // model's own units.
    SettingsDialogModel model;
    model.background = kBarColour;
    for (DialogControl& c : model.controls) {
        if (c.kind == DialogControlKind::CheckBox) {
            c.back = kBarColour;
            c.checked = true;
            c.text = "Y";
        }
    }
    for (const std::size_t centred : {OkButton, CreditLabel}) {
        model.controls[centred].left = kDialogInnerWidth / 2 - model.controls[centred].width / 2;
    }
    model.controls[AltHeadlinesBox].text = "6";
    model.controls[TopStoryHoldBox].text = "12";
    return model;
}

// Looks a widget up by the object name that a fresh default model gives to the index, so edits to
// the fixture's model cannot change the lookup. The result is null if no child has that name or if
// the child is not a W.
template <typename W> W* controlOf(QWidget* window, std::size_t index) {
    return window->findChild<W*>(QString::fromLatin1(SettingsDialogModel().controls[index].name));
}

// The members are declared in this order because the view holds references to bar, model and
// events. C++ builds members in declaration order and destroys them in reverse, so all three
// outlive the view.
class DialogView : public ::testing::Test {
  protected:
    // modelChanged runs before show so the first frame already shows the model. The wait for
    // activation matters because the focus, key and tab tests depend on the window having the
    // keyboard.
    DialogView() {
        view.modelChanged();
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    QWidget* window() { return view.widget(); }
    QLineEdit* box(std::size_t index) { return controlOf<QLineEdit>(window(), index); }
    QCheckBox* checkBox(std::size_t index) { return controlOf<QCheckBox>(window(), index); }

    QWidget bar;
    SettingsDialogModel model = loadedModel();
    RecordingEvents events;
    QtSettingsDialogView view{model, events, bar};
};

// Equal minimum, maximum and current sizes leave the user no way to resize. The centre is taken
// from frameGeometry, so the title bar and borders count when the window is centred.
TEST_F(DialogView, AFixedDialogWithACloseBoxOnlyCentredOnTheScreen) {
    QWidget* w = window();
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->minimumSize(), QSize(282, 170));
    EXPECT_EQ(w->maximumSize(), QSize(282, 170));
    EXPECT_EQ(w->size(), QSize(282, 170));
    EXPECT_EQ(w->windowTitle(), "Settings");
    EXPECT_EQ(w->frameGeometry().center(), w->screen()->geometry().center()) << "frame and all";
    EXPECT_FALSE(w->isModal());

    // One pixel in the middle and one at the far corner both check that the dialog's colour fills
    // the whole client area.
    const QImage image = w->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(150, 90)), QColor(15, 32, 63)) << "the dialog's background";
    EXPECT_EQ(QColor(image.pixel(280, 168)), QColor(15, 32, 63));
}

// In Qt, changing a window's flags can hide the window. The view must show it again at the same
// geometry, both when the flag is set and when it is cleared.
TEST_F(DialogView, TopMostRestacksAndKeepsThePlace) {
    const QRect before = window()->geometry();
    view.setTopMost(true);
    EXPECT_TRUE(window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->geometry(), before);
    view.setTopMost(false);
    EXPECT_FALSE(window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window()->geometry(), before);
}

// A second view is made over a real QtBarWindow. Equal cache keys mean the dialog uses the bar's
// own icon data, and the null check rules out two empty icons matching.
TEST_F(DialogView, TheIconIsTheBars) {
    QtBarWindow ticker;
    QtSettingsDialogView other(model, events, ticker);
    other.copyIconFromBar();
    EXPECT_EQ(other.widget()->windowIcon().cacheKey(), ticker.windowIcon().cacheKey());
    EXPECT_FALSE(other.widget()->windowIcon().isNull());
}

// Each row gives a control's rectangle in pixels, its text, its pixel size and its weight. At 96
// dpi, 11 px is 8.25 pt and 13 px is 9.75 pt.
TEST_F(DialogView, EveryControlAtItsPlaceWithItsTextAndFont) {
    struct Case {
        std::size_t index;
        QRect geometry;
        const char* text;
        double pixelSize; // points * 96 / 72
        bool bold;
    };
    const Case cases[] = {
        {StartupLabel, {12, 5, 326, 16}, "Launch on Startup:", 11, true},
        {StartupCheckBox, {215, 5, 20, 18}, "Y", 13, true},
        {AltHeadlinesLabel, {12, 30, 191, 16}, "Alternate Headlines every:", 11, true},
        {AltHeadlinesBox, {215, 30, 26, 16}, "6", 11, true},
        {AltHeadlinesUnit, {245, 30, 31, 16}, "(secs)", 11, false},
        {TopStoryHoldLabel, {12, 55, 191, 16}, "Hold Top Story for:", 11, true},
        {TopStoryHoldBox, {215, 55, 26, 16}, "12", 11, true},
        {TopStoryHoldUnit, {245, 55, 31, 16}, "(secs)", 11, false},
        {MoveableLabel, {12, 80, 81, 16}, "Moveable?", 11, true},
        {MoveableCheckBox, {215, 80, 20, 18}, "Y", 13, true},
        {AlertSoundLabel, {12, 105, 206, 16}, "Breaking News Sound Effect?", 11, true},
        {AlertSoundCheckBox, {215, 105, 20, 18}, "Y", 13, true},
        {OkButton, {113, 125, 56, 21}, "&OK", 11, true},
        // 7.5 to 4222.5 twips: half a pixel rounds away from zero at both edges.
        {CreditLabel, {1, 150, 281, 16}, "Vornic Desktop Ticker by Vornic News", 11, false},
    };
    // substitutesFor lists the families allowed to stand in for the named face. QFontInfo reports
    // the family that was actually resolved, so any of them is accepted.
    const QStringList substitutes = substitutesFor(QStringLiteral("MS Sans Serif"));
    ASSERT_FALSE(substitutes.isEmpty()) << "a sans face stands in for the dialog's font";
    for (const Case& c : cases) {
        const char* name = model.controls[c.index].name;
        QWidget* w = window()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->geometry(), c.geometry) << name;
        QString text;
        // The text is read through whichever widget type matches. A widget of none of these types
        // leaves the text empty, so its case fails.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text = edit->text();
        }
        EXPECT_EQ(text, c.text) << name;
        const QFontInfo font(w->font());
        EXPECT_TRUE(substitutes.contains(font.family()))
            << name << " " << font.family().toStdString();
        EXPECT_EQ(font.bold(), c.bold) << name;
        // The point size is turned back into pixels with the widget's own font DPI, so the check
        // also holds on screens that are not at 96 dpi.
        EXPECT_NEAR(w->font().pointSizeF() * fontDpiOf(*w) / 72.0, c.pixelSize, 0.01) << name;
    }
}

// Labels draw white text straight onto the dialog because they fill no background. Check boxes
// fill their own background with the dialog's colour, and the bottom-right pixel of each grab
// shows that the fill reaches the edge.
TEST_F(DialogView, ColoursAlignmentAndLimitsOfTheControls) {
    for (const std::size_t i : {StartupLabel, AltHeadlinesUnit, CreditLabel}) {
        auto* label = controlOf<QLabel>(window(), i);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_FALSE(label->autoFillBackground()) << "labels are transparent";
    }
    EXPECT_EQ(controlOf<QLabel>(window(), AltHeadlinesLabel)->alignment(),
              Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(controlOf<QLabel>(window(), CreditLabel)->alignment(),
              Qt::AlignHCenter | Qt::AlignTop);
    for (const std::size_t i : {StartupCheckBox, MoveableCheckBox, AlertSoundCheckBox}) {
        QCheckBox* box = checkBox(i);
        EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(15, 32, 63));
        EXPECT_TRUE(box->autoFillBackground());
        const QImage image = box->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(15, 32, 63))
            << "the box's own background is the dialog's";
    }
    for (const std::size_t i : {AltHeadlinesBox, TopStoryHoldBox}) {
        SCOPED_TRACE(model.controls[i].name);
        QLineEdit* edit = box(i);
        EXPECT_EQ(edit->alignment(), Qt::AlignCenter);
        EXPECT_EQ(edit->maxLength(), 2);
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
    }
    auto* ok = controlOf<QPushButton>(window(), OkButton);
    EXPECT_EQ(ok->palette().color(QPalette::Button), QColor(Qt::white));
    EXPECT_EQ(ok->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Only the credit line gets the 32×32 bitmap cursor with its hot spot at (5, 0); the other
    // labels keep the arrow.
    const QCursor hand = controlOf<QLabel>(window(), CreditLabel)->cursor();
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(5, 0));
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(controlOf<QLabel>(window(), AltHeadlinesLabel)->cursor().shape(), Qt::ArrowCursor);
}

// Two rounds show that Tab wraps from the last check box back to OK. Each step reads the current
// focus widget, so every Tab must move the focus before the next check.
TEST_F(DialogView, TabOrderIsTheModelsAndTheFocusStartsOnOk) {
    const std::vector<std::size_t> order = {OkButton,        StartupCheckBox,  AltHeadlinesBox,
                                            TopStoryHoldBox, MoveableCheckBox, AlertSoundCheckBox};
    for (std::size_t round = 0; round < 2; ++round) {
        for (const std::size_t i : order) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->objectName(), model.controls[i].name);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }
    // Labels take no focus.
    EXPECT_EQ(controlOf<QLabel>(window(), CreditLabel)->focusPolicy(), Qt::NoFocus);
    // The accessible names are the texts of the neighbouring labels, because the boxes have no
    // text of their own to describe them.
    EXPECT_EQ(box(AltHeadlinesBox)->accessibleName(), "Alternate Headlines every:");
    EXPECT_EQ(checkBox(AlertSoundCheckBox)->accessibleName(), "Breaking News Sound Effect?");
}

// The clipboard holds "7", so a Ctrl+V that got through would change the text; the box staying "6"
// shows the key was reported and the paste refused. The rows run in order on whatever text the
// previous row left. "4" makes "64", a third digit is refused, Backspace gives back "6", Home then
// Delete empties the box, and keypad 2 types "2".
TEST_F(DialogView, EveryTypedCharacterPassesTheKeyFilterFirst) {
    QLineEdit* alt = box(AltHeadlinesBox);
    alt->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("7"));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::int16_t code;
        const char* after; // the box's text after the key
    };
    const Case cases[] = {
        {Qt::Key_End, Qt::NoModifier, "", 0, "6"}, // no character: Qt moves the cursor
        {Qt::Key_A, Qt::NoModifier, "a", 97, "6"},
        {Qt::Key_Space, Qt::NoModifier, " ", 32, "6"},
        {Qt::Key_Minus, Qt::NoModifier, "-", 45, "6"},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, "6"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27, "6"},
        {Qt::Key_V, Qt::ControlModifier, "\x16", 22, "6"},
        {Qt::Key_X, Qt::ControlModifier, "\x18", 24, "6"},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 3, "6"},
        {Qt::Key_X, Qt::AltModifier, "x", 0, "6"}, // no character, and no text either
        {Qt::Key_E, Qt::NoModifier, "\xc3\xa9", '?', "6"},
        {Qt::Key_unknown, Qt::NoModifier, "\xf0\x9f\x98\x80", '?', "6"},
        {Qt::Key_4, Qt::NoModifier, "4", 52, "64"},
        {Qt::Key_3, Qt::NoModifier, "3", 51, "64"}, // a third digit is refused
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8, "6"},
        {Qt::Key_Home, Qt::NoModifier, "", 0, "6"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 0, ""}, // Delete is an editing key
        {Qt::Key_2, Qt::KeypadModifier, "2", 50, "2"},
    };
    QString previous = alt->text();
    for (const Case& c : cases) {
        // Clearing the recorded calls for each row means each row sees only its own reports.
        events.calls.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        QApplication::sendEvent(alt, &press);
        EXPECT_EQ(alt->text(), c.after) << c.key;
        std::vector<std::string> expected;
        // A key report comes first and only for a non-zero code. An edit report follows only when
        // the text actually changed.
        if (c.code != 0) {
            expected.push_back("key 3 " + std::to_string(c.code));
        }
        if (alt->text() != previous) {
            expected.push_back(std::string("edit 3 [") + c.after + "]");
        }
        EXPECT_EQ(events.calls, expected) << c.key;
        previous = alt->text();
    }
}

// Runs each case through three paste paths: Shift+Insert, the context menu's paste action, and a
// drag and drop. A clipboard holding anything but one or two digits is refused whole. "42" pasted
// after "4" gives "44" because the two-character limit cuts off the rest. Every path first reports
// "paste 6" with the full clipboard text, even when the paste is refused.
TEST_F(DialogView, PastesOfAnythingButOneOrTwoDigitsAreRefusedWhole) {
    QLineEdit* hold = box(TopStoryHoldBox);
    hold->setFocus();
    const auto byShiftInsert = [&] { QTest::keyClick(hold, Qt::Key_Insert, Qt::ShiftModifier); };
    const auto byContextMenu = [&] {
        // The line edit opens its own context menu as the active popup. The paste entry is found
        // by its standard "edit-paste" object name and triggered directly.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                hold->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(hold, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    };
    const auto byDrop = [&] {
        // The drag-enter event is sent before the drop, as a real drag delivers them. Neither
        // event takes ownership of the MIME data, so the test deletes it.
        auto* data = new QMimeData;
        data->setText(QApplication::clipboard()->text());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(hold, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(hold, &drop);
        delete data;
    };
    struct Case {
        const char* before;
        const char* clipboard;
        const char* after;
    };
    const Case cases[] = {
        {"", "abc", ""}, {"", "123", ""},  {"", "4a", ""},
        {"", " 4", ""},  {"", "42", "42"}, {"4", "42", "44"}, // the box keeps to two characters
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Shift+Insert", byShiftInsert}, {"context menu", byContextMenu}, {"drop", byDrop}};
    for (const auto& [how, paste] : ways) {
        for (const Case& c : cases) {
            // The text and the clipboard are reset for each case because every path and case
            // reuses the same box.
            hold->setText(QString::fromLatin1(c.before));
            QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
            events.calls.clear();
            paste();
            EXPECT_EQ(hold->text(), c.after) << how << " " << c.clipboard;
            ASSERT_FALSE(events.calls.empty()) << how << " " << c.clipboard;
            EXPECT_EQ(events.calls.front(), std::string("paste 6 ") + c.clipboard);
        }
    }
}

// The recorder only records the click, so the box stays checked: the widget follows the model, not
// the click. A mouse click, the Space key and a direct toggle each give one "check 1".
TEST_F(DialogView, AClickOnACheckBoxIsReportedAndTheBoxShowsTheModel) {
    QCheckBox* startup = checkBox(StartupCheckBox);
    QTest::mouseClick(startup, Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_EQ(events.calls, std::vector<std::string>{"check 1"});
    EXPECT_TRUE(startup->isChecked()) << "nothing changes until the model does";
    startup->setFocus();
    QTest::keyClick(startup, Qt::Key_Space);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"check 1", "check 1"}));
    EXPECT_TRUE(startup->isChecked());
    startup->toggle(); // as assistive technology does
    EXPECT_EQ(events.calls, (std::vector<std::string>{"check 1", "check 1", "check 1"}));
    EXPECT_TRUE(startup->isChecked());
}

// Every field changed here — checked state, check-box text, box text, position, label text and
// caption — must reach its widget. An empty call list shows that the program's own setText and
// setChecked calls are not reported as user edits.
TEST_F(DialogView, ModelChangedShowsEveryControlAsTheModelHasIt) {
    model.controls[MoveableCheckBox].checked = false;
    model.controls[MoveableCheckBox].text = "N";
    model.controls[TopStoryHoldBox].text = "33";
    model.controls[OkButton].left = 0;
    model.controls[CreditLabel].text = "Credits";
    model.caption = "Einstellungen";
    view.modelChanged();
    EXPECT_FALSE(checkBox(MoveableCheckBox)->isChecked());
    EXPECT_EQ(checkBox(MoveableCheckBox)->text(), "N");
    EXPECT_EQ(box(TopStoryHoldBox)->text(), "33");
    EXPECT_EQ(controlOf<QPushButton>(window(), OkButton)->x(), 0);
    EXPECT_EQ(controlOf<QLabel>(window(), CreditLabel)->text(), "Credits");
    EXPECT_EQ(window()->windowTitle(), "Einstellungen");
    EXPECT_TRUE(events.calls.empty()) << "the program's own changes are not the user's edits";
}

// The right click on the credit line is not reported; only the left click and the OK click are.
TEST_F(DialogView, ClicksOnLabelsAndTheButtonAreReported) {
    auto* credit = controlOf<QLabel>(window(), CreditLabel);
    QTest::mouseClick(credit, Qt::LeftButton, {}, QPoint(140, 8));
    QTest::mouseClick(credit, Qt::RightButton, {}, QPoint(140, 8));
    QTest::mouseClick(controlOf<QPushButton>(window(), OkButton), Qt::LeftButton);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"label 13", "button 12"}));
}

// The close box, reached through QWidget::close, reports "closed" once. The view's own close()
// reports nothing. The second view lives in an inner scope, so otherWindow is only read while that
// view exists.
TEST_F(DialogView, TheCloseBoxReportsOnceAndCloseFromTheProgramNotAtAll) {
    EXPECT_TRUE(window()->close());
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(events.calls, std::vector<std::string>{"closed"});

    SettingsDialogModel otherModel = loadedModel();
    RecordingEvents otherEvents;
    QWidget* otherWindow = nullptr;
    {
        QtSettingsDialogView other(otherModel, otherEvents, bar);
        other.show();
        otherWindow = other.widget();
        other.close();
        EXPECT_FALSE(otherWindow->isVisible());
    }
    EXPECT_TRUE(otherEvents.calls.empty());
}

// --- the view with the program's dialog -------------------------------------------------------

/// Records every message box the program shows and answers it with OK.
class BoxAnswerer {
  public:
    // One message box as it was seen: its text, its title and its parent widget.
    struct Seen {
        QString text, title;
        QWidget* parent;
    };
    // A message box blocks its caller inside a nested event loop, so this timer fires every 5 ms
    // inside that loop. It records the active modal box and clicks OK, which ends the nested loop.
    // The visibility check skips a box that is not shown or is already closing.
    BoxAnswerer() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            seen.push_back({box->text(), box->windowTitle(), box->parentWidget()});
            box->button(QMessageBox::Ok)->click();
        });
        poll_.start(5);
    }
    std::vector<Seen> seen;

  private:
    QTimer poll_;
};

/// The program's settings dialog with the Qt view, over a program folder of its own.
class SettingsDialog : public ::testing::Test {
  protected:
    // settings.ini is written with CRLF line endings into the temp program folder before
    // LoadSettings reads it. The alert resource is added and the sound system is opened on the bar
    // first.
    SettingsDialog() {
        app.folder = dir.path();
        app.resources["WAVE/BREAKINGNEWS"] = test::alertResource();
        test::writeFile(dir.file("settings.ini"),
                        "[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\nTopStoryHold=12\r\n"
                        "Moveable=True\r\nBreakingNewsSFX=False\r\n");
        settings.LoadSettings(app.folder);
        alert.openSoundSystem(bar);
    }
    // Pending deferred deletes run before the members are destroyed, so no dialog that the form
    // passed to deleteLater is left behind.
    ~SettingsDialog() override { flushDeletes(); }

    /// Opens the dialog and waits until it has the keyboard.
    QWidget* open() {
        // form.show either opens the dialog or brings the open one forward. The window is found by
        // its title among the visible top-level widgets, and null is returned, with a failed
        // expectation, when none is there.
        form.show();
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == "Settings") {
                window = w;
            }
        }
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }
    // Runs the pending DeferredDelete events of every object. This is how widgets passed to
    // deleteLater are really destroyed when the event loop is not running.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::TempDir dir;
    test::FakeAppServices app;
    test::FakeSoundLibrary sound;
    QtMessageBox messages;
    AlertSound alert{sound, app, messages};
    test::FakeLogonRegistry registry;
    test::FakeShell shell;
    Settings settings;
    QtBarWindow bar;
    QtSettingsDialogFactory factory{bar};
    // The lambda lets the form prepare the alert sound against each dialog it opens. The URL is
    // the page that the credit line opens through the shell.
    FrmSettings form{
        FrmSettings::Services{settings, app, registry, messages, shell, factory,
                              [this](WindowBase& dialog) { alert.PrepareAlertSound(dialog); }},
        "http://www.vornic.test/ticker/"};
    BoxAnswerer boxes;
};

// The dialog is kept on top, carries the bar's icon, shows the loaded values (the sound box is "N"
// because the file says False) and puts the focus on OK.
TEST_F(SettingsDialog, OpensWithTheLoadedSettingsOnTopAndWithTheBarsIcon) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowIcon().cacheKey(), bar.windowIcon().cacheKey());
    EXPECT_EQ(controlOf<QLineEdit>(window, TopStoryHoldBox)->text(), "12");
    EXPECT_FALSE(controlOf<QCheckBox>(window, AlertSoundCheckBox)->isChecked());
    EXPECT_EQ(controlOf<QCheckBox>(window, AlertSoundCheckBox)->text(), "N");
    EXPECT_EQ(controlOf<QPushButton>(window, OkButton)->geometry(), QRect(113, 125, 56, 21));
    EXPECT_EQ(QApplication::focusWidget(), controlOf<QPushButton>(window, OkButton));

    // A second press on the logo only brings it forward.
    EXPECT_EQ(open(), window);
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        shown += w->isVisible() && w->windowTitle() == "Settings" ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
}

// Each click goes to FrmSettings, which flips the model and calls modelChanged. The tick and the
// Y/N text therefore change only through the model, and the same holds for a direct toggle.
TEST_F(SettingsDialog, ACheckBoxClickTogglesThroughTheModel) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    QCheckBox* sfx = controlOf<QCheckBox>(window, AlertSoundCheckBox);
    QTest::mouseClick(sfx, Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_TRUE(sfx->isChecked());
    EXPECT_EQ(sfx->text(), "Y");
    EXPECT_TRUE(form.model().controls[AlertSoundCheckBox].checked);
    QTest::mouseClick(sfx, Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_FALSE(sfx->isChecked());
    EXPECT_EQ(sfx->text(), "N");
    sfx->toggle(); // as assistive technology does
    EXPECT_TRUE(sfx->isChecked());
    EXPECT_EQ(sfx->text(), "Y");
    EXPECT_TRUE(form.model().controls[AlertSoundCheckBox].checked);
}

// End then Backspace removes "6", and of "x9-" only "9" is accepted. The click turns the sound on.
// Alt+O sent to the line edit triggers OK through its mnemonic. The form closes from inside its
// own handler, so the wait runs the event loop until isOpen turns false.
TEST_F(SettingsDialog, TypingAndOkWithAltOSaveAndCloseTheDialogInsideItsOwnHandler) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> watch(window);
    QLineEdit* alt = controlOf<QLineEdit>(window, AltHeadlinesBox);
    alt->setFocus();
    QTest::keyClick(alt, Qt::Key_End);
    QTest::keyClick(alt, Qt::Key_Backspace);
    QTest::keyClicks(alt, QStringLiteral("x9-"));
    EXPECT_EQ(alt->text(), "9");
    QTest::mouseClick(controlOf<QCheckBox>(window, AlertSoundCheckBox), Qt::LeftButton, {},
                      QPoint(8, 9));
    alt->setFocus();
    QTest::keyClick(alt, Qt::Key_O, Qt::AltModifier); // OK's mnemonic, from inside a box

    EXPECT_TRUE(waitUntil([&] { return !form.isOpen(); }));
    EXPECT_TRUE(watch.isNull() || !watch->isVisible()); // the loop may have deleted it
    // The saved file keeps the key order and CRLF endings, with only the two edited values
    // changed, and no message box was shown.
    EXPECT_EQ(test::readFile(dir.file("settings.ini")),
              "[Settings]\r\nStartup=True\r\nAltHeadlines=9\r\nTopStoryHold=12\r\n"
              "Moveable=True\r\nBreakingNewsSFX=True\r\n");
    EXPECT_TRUE(boxes.seen.empty());
    flushDeletes();
    EXPECT_TRUE(watch.isNull()) << "the closed dialog is deleted from the event loop";

    // The next opening runs the load steps again, in a new window.
    test::writeFile(dir.file("settings.ini"),
                    "[Settings]\r\nStartup=True\r\nAltHeadlines=3\r\nTopStoryHold=4\r\n"
                    "Moveable=True\r\nBreakingNewsSFX=True\r\n");
    // The file is rewritten before this open to show that the next opening loads from disk again,
    // into a new window.
    QWidget* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(controlOf<QLineEdit>(again, AltHeadlinesBox)->text(), "3");
}

// Backspace empties the box and "20" makes the alternate time larger than the hold time of 12, so
// OK shows the warning. The warning's parent is the dialog, and the dialog stays open. Afterwards
// the hold box reads "20".
TEST_F(SettingsDialog, TheHoldWarningSitsInFrontOfTheDialog) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* alt = controlOf<QLineEdit>(window, AltHeadlinesBox);
    alt->setFocus();
    QTest::keyClick(alt, Qt::Key_Backspace);
    QTest::keyClicks(alt, QStringLiteral("20"));
    QTest::mouseClick(controlOf<QPushButton>(window, OkButton), Qt::LeftButton);

    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text,
              "Top Story Hold Time must not be less than Alternate Headlines Time.");
    EXPECT_EQ(boxes.seen[0].title, "Settings");
    EXPECT_EQ(boxes.seen[0].parent, window);
    EXPECT_TRUE(form.isOpen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controlOf<QLineEdit>(window, TopStoryHoldBox)->text(), "20");
}

// After an edit, the close box leaves both the file and the loaded value of 12 as they were. The
// window is deleted only after its close event, through the deferred-delete queue.
TEST_F(SettingsDialog, TheCloseBoxStoresNothingAndDeletesTheWindowLater) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> watch(window);
    QLineEdit* hold = controlOf<QLineEdit>(window, TopStoryHoldBox);
    hold->setFocus();
    QTest::keyClick(hold, Qt::Key_Backspace);
    const std::string before = test::readFile(dir.file("settings.ini"));

    EXPECT_TRUE(window->close()); // the close box
    EXPECT_FALSE(form.isOpen());
    EXPECT_FALSE(watch.isNull()) << "not deleted inside its own close event";
    flushDeletes();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(test::readFile(dir.file("settings.ini")), before);
    EXPECT_EQ(settings.values().TopStoryHold, 12);
}

// A left click on the credit line asks the shell to open the page given to the form.
TEST_F(SettingsDialog, TheCreditLineOpensTheCreditPage) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(controlOf<QLabel>(window, CreditLabel), Qt::LeftButton, {}, QPoint(140, 8));
    EXPECT_EQ(shell.opened, std::vector<std::string>{"http://www.vornic.test/ticker/"});
}

} // namespace
} // namespace ticker
