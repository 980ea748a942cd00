/*
 * Tests the settings dialog: first FrmSettings' static key filter and paste check, then a running
 * ticker whose dialog is opened by a left click on the logo at (50, 20). The tests drive the
 * dialog only through its events interface (text edits, check clicks, button and label clicks, the
 * close box) and then read the fake view's controls, settings.ini, the registry, sound and message
 * fakes and the running settings. OK checks the two times, and once they pass writes all five
 * keys, registers again and prepares the alert, reporting registry and stream failures without
 * stopping. The close box saves nothing but reloads the file.
 */
#include "tests/support/test_ticker.h"

#include "settings/frm_settings.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ticker {
namespace {

using namespace dialog_control;

using test::readFile;
using test::TestTicker;
using test::writeFile;

constexpr std::int64_t kSecond = 1000;

// filterKey changes the code in place: refused keys become 0, and only the ten digits and
// Backspace (8) come back unchanged.
TEST(SettingsKeyFilter, LetsOnlyDigitsAndBackspaceThrough) {
    const std::pair<std::int16_t, bool> keys[] = {
        {'0', true},  {'5', true},  {'9', true},  {8, true}, // Backspace
        {'a', false}, {'Z', false}, {' ', false}, {'-', false}, {'.', false},
        {13, false},  {27, false},  {3, false},   {22, false},  {24, false}, // Enter, Esc, ^C ^V ^X
        {'/', false}, {':', false},
    };
    for (const auto& [key, passes] : keys) {
        std::int16_t code = key;
        FrmSettings::filterKey(code);
        EXPECT_EQ(code, passes ? key : 0) << key;
    }
}

// One or two ASCII digits pass; empty text, three digits, spaces, signs and non-ASCII bytes are
// all refused.
TEST(SettingsPaste, TakesOnlyOneOrTwoDigits) {
    for (const char* ok : {"5", "12", "00"}) {
        EXPECT_TRUE(FrmSettings::isTimePaste(ok)) << ok;
    }
    for (const char* refused : {"", "123", "1a", " 5", "-1", "5 ", "\xd9\xa3"}) {
        EXPECT_FALSE(FrmSettings::isTimePaste(refused)) << refused;
    }
}

/// A running ticker with the settings dialog opened from the logo.
class Dialog : public ::testing::Test {
  protected:
    // The 100 ms run lets the first download finish before the dialog opens.
    void SetUp() override {
        t.http.serve(test::rssFeed(test::numberedStories(5)));
        t.start();
        t.run(100);
        open();
    }
    // A left click at the logo's (50, 20) with no shift keys.
    void open() { t.main->mouseDown(50, 20, mouse_button::Left, 0); }
    SettingsDialogEvents& events() { return *t.dialogs.events; }
    // Controls are indexed by the dialog_control constants, through the view model the fake keeps.
    const DialogControl& control(std::size_t i) { return t.dialogs.model->controls[i]; }
    void type(std::size_t box, const std::string& text) { events().textEdited(box, text); }
    void toggle(std::size_t box) { events().checkClicked(box); }
    void ok() { events().buttonClicked(OkButton); }
    // Read anew at each call, so a test can compare the file before and after an OK.
    std::string ini() { return readFile(t.file("settings.ini")); }

    TestTicker t;
};

// One dialog is created and shown once, always on top, with one icon and the ticker's dark blue
// (15, 32, 63) on the form and check boxes. The boxes hold the default times 6 and 12, and each
// check box is ticked and reads "Y".
TEST_F(Dialog, OpensFromTheLogoWithTheSettingsInItsControls) {
    ASSERT_EQ(t.dialogs.created, 1);
    auto* view = t.dialogs.last;
    EXPECT_EQ(view->shows, 1);
    EXPECT_EQ(view->topMost, true);
    EXPECT_EQ(view->icons, 1);
    EXPECT_EQ(t.dialogs.model->background, rgb(15, 32, 63));
    EXPECT_EQ(control(AlertSoundCheckBox).back, rgb(15, 32, 63));
    EXPECT_EQ(control(OkButton).left, 1695);
    EXPECT_EQ(control(CreditLabel).left, 7.5);
    EXPECT_EQ(control(AltHeadlinesBox).text, "6");
    EXPECT_EQ(control(TopStoryHoldBox).text, "12");
    for (const std::size_t box : {StartupCheckBox, MoveableCheckBox, AlertSoundCheckBox}) {
        EXPECT_TRUE(control(box).checked);
        EXPECT_EQ(control(box).text, "Y");
    }
    EXPECT_EQ(control(OkButton).tabIndex, 0);

    open(); // a second press only brings it forward
    EXPECT_EQ(t.dialogs.created, 1);
    EXPECT_EQ(view->raises, 1);
    EXPECT_EQ(t.main->news().state().CurrentHeadline, 1) << "the ticker runs on";
}

TEST_F(Dialog, ChecksTheTimesAndSavesAllFiveKeys) {
    struct Case {
        const char* alt;
        const char* hold;
        bool accepted;
        const char* holdAfter; // the hold box after a refusal
        std::int16_t altSaved, holdSaved;
    };
    // Empty text counts as 0 in the check, so "5" / "" is refused while "" / "5" and "0" / "0"
    // pass. A time below 1 is then saved as 1: "", "0" and "00" all save 1. A refusal copies the
    // alternate time into the hold box.
    const Case cases[] = {
        {"12", "6", false, "12", 0, 0}, {"6", "6", true, "", 6, 6},  {"0", "0", true, "", 1, 1},
        {"", "5", true, "", 1, 5},      {"5", "", false, "5", 0, 0}, {"00", "7", true, "", 1, 7},
        {"45", "99", true, "", 45, 99},
    };
    for (const Case& c : cases) {
        // An accepted OK closes the dialog while a refusal leaves it open, so it is reopened only
        // when needed.
        if (!t.main->settingsDialog().isOpen()) {
            open();
        }
        const std::string before = ini();
        const std::size_t registryCalls = t.registry.calls.size();
        type(AltHeadlinesBox, c.alt);
        type(TopStoryHoldBox, c.hold);
        ok();
        if (!c.accepted) {
            ASSERT_FALSE(t.messages.shown.empty());
            EXPECT_EQ(t.messages.shown.back().text,
                      "Top Story Hold Time must not be less than Alternate Headlines Time.");
            EXPECT_EQ(t.messages.shown.back().title, "Settings");
            // Style 48 comes from the shown code; a refusal is shown over the dialog and leaves
            // the file and the registry untouched.
            EXPECT_EQ(t.messages.shown.back().style, 48);
            EXPECT_EQ(t.messages.shown.back().parent, t.dialogs.last);
            EXPECT_EQ(control(TopStoryHoldBox).text, c.holdAfter) << c.alt << "/" << c.hold;
            EXPECT_TRUE(t.main->settingsDialog().isOpen());
            EXPECT_EQ(ini(), before);
            EXPECT_EQ(t.registry.calls.size(), registryCalls);
            continue;
        }
        EXPECT_FALSE(t.main->settingsDialog().isOpen()) << c.alt << "/" << c.hold;
        EXPECT_EQ(t.main->settings().values().AltHeadlines, c.altSaved);
        EXPECT_EQ(t.main->settings().values().TopStoryHold, c.holdSaved);
        // All five keys are written in this order: Startup, AltHeadlines, TopStoryHold, Moveable,
        // BreakingNewsSFX.
        EXPECT_EQ(ini(),
                  "[Settings]\r\nStartup=True\r\nAltHeadlines=" + std::to_string(c.altSaved) +
                      "\r\nTopStoryHold=" + std::to_string(c.holdSaved) +
                      "\r\nMoveable=True\r\nBreakingNewsSFX=True\r\n");
        EXPECT_GT(t.registry.calls.size(), registryCalls) << "every OK registers again";
    }
    // The refused 12 / 6 leaves "12" in both boxes: a second OK saves 12 and 12.
    open();
    type(AltHeadlinesBox, "12");
    type(TopStoryHoldBox, "6");
    ok();
    ok();
    EXPECT_EQ(t.main->settings().values().TopStoryHold, 12);
    EXPECT_EQ(t.main->settings().values().AltHeadlines, 12);
}

// The file is edited through the link, not replaced by a regular file; the test is skipped where
// links cannot be made.
TEST(DialogFiles, OkWritesThroughASymbolicLinkAndKeepsIt) {
    test::TestTicker t;
    if (const auto reason = test::noSymbolicLinks(t.dir.path())) {
        GTEST_SKIP() << *reason;
    }
    std::filesystem::create_directory(t.file("kept"));
    test::writeFile(t.file("kept/settings.ini"), "[Settings]\r\nAltHeadlines=6\r\n");
    std::filesystem::create_symlink("kept/settings.ini", t.file("settings.ini"));
    t.http.serve(test::rssFeed(test::numberedStories(5)));
    t.start();
    t.main->mouseDown(50, 20, mouse_button::Left, 0);
    t.dialogs.events->textEdited(AltHeadlinesBox, "9");
    t.dialogs.events->buttonClicked(OkButton);
    EXPECT_TRUE(std::filesystem::is_symlink(t.file("settings.ini")));
    EXPECT_NE(readFile(t.file("kept/settings.ini")).find("AltHeadlines=9\r\n"), std::string::npos);
}

// Each click flips the box and its Y / N text: Moveable is clicked three times and ends N.
TEST_F(Dialog, TheCheckBoxesShowYAndNAndSaveTheirFlags) {
    toggle(StartupCheckBox);
    toggle(MoveableCheckBox);
    EXPECT_EQ(control(StartupCheckBox).text, "N");
    EXPECT_EQ(control(MoveableCheckBox).text, "N");
    toggle(MoveableCheckBox);
    toggle(MoveableCheckBox);
    toggle(AlertSoundCheckBox);
    ok();
    // SettingsValues follows the file's key order: Startup, the two times, Moveable, the alert
    // flag.
    EXPECT_EQ(t.main->settings().values(), (SettingsValues{false, 6, 12, false, false}));
    EXPECT_EQ(ini(), "[Settings]\r\nStartup=False\r\nAltHeadlines=6\r\nTopStoryHold=12\r\n"
                     "Moveable=False\r\nBreakingNewsSFX=False\r\n");
    // With Startup off, OK leaves no value in the registry for starting at log-on.
    EXPECT_TRUE(t.registry.values.empty()) << "log-on start removed";
}

// The alert file is deleted first so that OK is seen to write it again; the old stream is freed
// once and replaced by a new one.
TEST_F(Dialog, OkWithTheSoundOnPreparesANewAlertAndReleasesTheOldOne) {
    const std::uint32_t first = t.main->alert().AlertStream();
    std::filesystem::remove(t.file(kAlertFileName));
    ok();
    EXPECT_TRUE(std::filesystem::exists(t.file(kAlertFileName)));
    EXPECT_NE(t.main->alert().AlertStream(), first);
    EXPECT_EQ(t.sound.freed, std::vector<std::uint32_t>{first});

    // With streams failing, OK reports the stream error and still closes the dialog.
    t.sound.failStreams = true;
    open();
    ok();
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text, "Can't open stream\r\n(error code: 3)");
    EXPECT_FALSE(t.main->settingsDialog().isOpen()) << "saving goes on";
}

TEST_F(Dialog, TheCloseBoxStoresNothingButTheReloadStays) {
    // The file is edited while the dialog is open; BreakingNewsSFX=x does not convert, so the
    // alert setting keeps the value in use.
    writeFile(t.file("settings.ini"), "[Settings]\r\nStartup=True\r\nAltHeadlines=3\r\n"
                                      "TopStoryHold=4\r\nMoveable=False\r\nBreakingNewsSFX=x\r\n");
    t.dialogs.last->close();
    events().closedByUser();
    // The close box leaves no dialog alive, and the next click creates a second one showing the
    // reloaded file.
    EXPECT_EQ(t.dialogs.live, 0);
    open();
    EXPECT_EQ(t.dialogs.created, 2);
    EXPECT_EQ(control(AltHeadlinesBox).text, "3");
    EXPECT_FALSE(control(MoveableCheckBox).checked);
    EXPECT_TRUE(control(AlertSoundCheckBox).checked)
        << "a key that does not convert keeps the value in use";
    const std::string edited = ini();
    type(AltHeadlinesBox, "9");
    // The typed 9 is dropped: closing writes nothing, but the running settings now hold the
    // reloaded 3 and 4.
    events().closedByUser();
    EXPECT_EQ(ini(), edited);
    EXPECT_EQ(t.main->settings().values(), (SettingsValues{true, 3, 4, false, true}));

    // The running ticker follows: the next steps use 4 and 3 seconds.
    const auto stepAt = [&] {
        // Waits up to 60 s for the next step and returns the timer's interval then, so each value
        // is one the running ticker took from the reloaded settings.
        const auto before = t.main->news().state().CurrentHeadline;
        t.clock.advanceUntil([&] { return t.main->news().state().CurrentHeadline != before; },
                             60 * kSecond);
        return t.main->TimerNews().interval();
    };
    std::vector<std::int32_t> intervals;
    for (int i = 0; i < 6; ++i) {
        intervals.push_back(stepAt());
    }
    EXPECT_EQ(intervals, (std::vector<std::int32_t>{3000, 3000, 3000, 3000, 4000, 3000}));
}

TEST_F(Dialog, TheCreditLineOpensTheCreditPage) {
    // The credit label opens the test credit page through the shell fake, nothing else.
    events().labelClicked(CreditLabel);
    EXPECT_EQ(t.shell.opened, std::vector<std::string>{test::kTestCreditUrl});
}

TEST_F(Dialog, RegistryFailuresAreShownAndSavingGoesOn) {
    // With setting a key failing with 13, the error is shown with the ticker's name as title and
    // style 0; the dialog still closes and the key is closed last.
    t.registry.failSet = 13;
    ok();
    ASSERT_EQ(t.messages.shown.size(), 1u);
    EXPECT_EQ(t.messages.shown[0].text, "Error 13 setting key\r\n");
    EXPECT_EQ(t.messages.shown[0].title, "Vornic Desktop Ticker");
    EXPECT_EQ(t.messages.shown[0].style, 0);
    EXPECT_FALSE(t.main->settingsDialog().isOpen());
    EXPECT_EQ(t.registry.calls.back(), "close");

    open();
    // A failure to create the key is reported as an opening error with its code.
    t.registry.failCreate = 2;
    ok();
    EXPECT_EQ(t.messages.shown.back().text, "Error 2 opening key\r\n");
}

TEST(NamePlate, OpensTheHomePageWithAnyButton) {
    TestTicker t;
    t.start();
    // The name plate at (30, 55) opens the home page with either button; a middle click on the
    // logo still opens the dialog.
    t.main->mouseDown(30, 55, mouse_button::Right, 0);
    t.main->mouseDown(30, 55, mouse_button::Left, 0);
    EXPECT_EQ(t.shell.opened, (std::vector<std::string>{test::kTestHomeUrl, test::kTestHomeUrl}));
    t.main->mouseDown(50, 20, mouse_button::Middle, 0);
    EXPECT_EQ(t.dialogs.created, 1);
}

} // namespace
} // namespace ticker
