/*
 * Runs the settings dialog as a controller over a SettingsDialogModel. show builds the view
 * through the factory, and Form_Load fills the model from freshly reloaded settings. The view's
 * events come back through the SettingsDialogEvents overrides, which route to the click, key and
 * OK handlers. Every edit the controller makes to the model ends in changed, which asks an open
 * view to redraw. OK checks the two time boxes, then assigns, registers startup, saves and closes.
 */
#include "settings/frm_settings.h"

#include "platform/app_services.h"
#include "platform/message_box.h"
#include "platform/product.h"
#include "settings/open_link.h"
#include "settings/register_startup.h"
#include "settings/settings.h"

#include <algorithm>

namespace ticker {

namespace {

constexpr std::int16_t kBackspace = 8;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The whole number a time box holds; an empty box counts as 0.
int boxNumber(const std::string& text) {
    // Reads the leading digits only and stops at the first non-digit, so "12a4" gives 12. Stopping
    // once the number passes 9999 bounds it: "123456" gives 12345.
    int number = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            break;
        }
        number = number * 10 + (c - '0');
        if (number > 9999) {
            break;
        }
    }
    return number;
}

/// A time box's number as the setting: 1 for an empty box or 0.
std::int16_t boxSeconds(const std::string& text) {
    const int number = boxNumber(text);
    // Example: "" and "0" both give 1, and "15" gives 15.
    return static_cast<std::int16_t>(number == 0 ? 1 : number);
}

} // namespace

FrmSettings::FrmSettings(Services services, std::string creditUrl)
    : services_(services), creditUrl_(std::move(creditUrl)) {}

FrmSettings::~FrmSettings() = default;

void FrmSettings::show() {
    // An open dialog is only brought forward, so its unsaved edits in the model survive.
    if (view_) {
        view_->bringToFront();
        return;
    }
    // A fresh model drops whatever an earlier, closed dialog left before the new view is built
    // over it.
    model_ = SettingsDialogModel();
    view_ = services_.factory.createSettingsDialog(model_, *this);
    Form_Load();
    view_->show();
}

void FrmSettings::Form_Load() {
    using namespace dialog_control;
    model_.background = kBarColour;
    for (DialogControl& control : model_.controls) {
        if (control.kind == DialogControlKind::CheckBox) {
            control.back = model_.background;
        }
    }
    view_->copyIconFromBar();
    view_->setTopMost(true);

    // The file is read again so the dialog shows what it holds; a key that does not convert leaves
    // the value in use.
    services_.settings.reload(services_.app.programFolder());
    const SettingsValues& values = services_.settings.values();

    // Centres each control: left is half the inner width minus half the control's own width.
    for (const std::size_t centred : {OkButton, CreditLabel}) {
        model_.controls[centred].left = kDialogInnerWidth / 2 - model_.controls[centred].width / 2;
    }
    setChecked(StartupCheckBox, values.Startup);
    setChecked(MoveableCheckBox, values.Moveable);
    setChecked(AlertSoundCheckBox, values.BreakingNewsSFX);
    // setChecked updates the Y or N only when the tick changes, so this pass sets the text of
    // boxes whose tick already matched.
    for (const std::size_t box : {StartupCheckBox, MoveableCheckBox, AlertSoundCheckBox}) {
        checkText(box);
    }
    model_.controls[AltHeadlinesBox].text = std::to_string(values.AltHeadlines);
    model_.controls[TopStoryHoldBox].text = std::to_string(values.TopStoryHold);
    changed();
}

void FrmSettings::setChecked(std::size_t box, bool checked) {
    if (model_.controls[box].checked == checked) {
        return;
    }
    model_.controls[box].checked = checked;
    checkText(box); // the box's Y or N follows its tick at once, as after a click
}

void FrmSettings::checkText(std::size_t box) {
    model_.controls[box].text.assign(1, model_.controls[box].checked ? 'Y' : 'N');
    changed();
}

void FrmSettings::filterKey(std::int16_t& character) {
    const bool digit = character >= '0' && character <= '9';
    if (!digit && character != kBackspace) {
        character = 0;
    }
}

bool FrmSettings::isTimePaste(const std::string& text) {
    return (text.size() == 1 || text.size() == 2) && std::all_of(text.begin(), text.end(), isDigit);
}

void FrmSettings::cmdOK_Click() {
    using namespace dialog_control;
    std::string& alt = model_.controls[AltHeadlinesBox].text;
    std::string& hold = model_.controls[TopStoryHoldBox].text;
    // Empty boxes compare as 0. Example: alt 10 and hold 8 shows the warning, copies "10" into the
    // hold box and keeps the dialog open for another OK, with nothing saved.
    if (boxNumber(alt) > boxNumber(hold)) {
        services_.messages.show(kHoldWarning, kSettingsCaption, mb_style::Exclamation, view_.get());
        hold = alt;
        changed();
        return;
    }

    SettingsValues values = services_.settings.values();
    values.Startup = model_.controls[StartupCheckBox].checked;
    values.Moveable = model_.controls[MoveableCheckBox].checked;
    values.BreakingNewsSFX = model_.controls[AlertSoundCheckBox].checked;
    // Through boxSeconds an empty box or a 0 is stored as 1.
    values.AltHeadlines = boxSeconds(alt);
    values.TopStoryHold = boxSeconds(hold);
    services_.settings.assign(values);

    if (values.BreakingNewsSFX) {
        // The view is still open here, so the callback can place any failure message in front of
        // it.
        services_.prepareAlertSound(*view_);
    }
    // RegisterStartup shows its own failures and returns, so saving and closing still happen.
    RegisterStartup(services_.registry, services_.messages, services_.app.exeName(),
                    services_.app.exePath(), values.Startup);
    services_.settings.save(services_.app.programFolder());
    unload();
}

void FrmSettings::lblCR_Click() {
    OpenLink(services_.shell, creditUrl_);
}

void FrmSettings::checkClicked(std::size_t control) {
    // at() throws for an index outside the model's controls, unlike the operator[] used elsewhere.
    model_.controls.at(control).checked = !model_.controls.at(control).checked;
    checkText(control);
}

void FrmSettings::keyPress(std::size_t control, std::int16_t& character) {
    if (control == dialog_control::AltHeadlinesBox) {
        txtAltHeadlines_KeyPress(character);
    } else if (control == dialog_control::TopStoryHoldBox) {
        txtTopStoryHold_KeyPress(character);
    }
}

// The control is ignored, so both time boxes accept the same pastes: one or two digits.
bool FrmSettings::acceptPaste(std::size_t /*control*/, const std::string& text) {
    return isTimePaste(text);
}

void FrmSettings::textEdited(std::size_t control, const std::string& text) {
    // Only the model takes the text; changed is not called, so no redraw is asked for.
    model_.controls.at(control).text = text;
}

void FrmSettings::buttonClicked(std::size_t control) {
    if (control == dialog_control::OkButton) {
        cmdOK_Click();
    }
}

void FrmSettings::labelClicked(std::size_t control) {
    if (control == dialog_control::CreditLabel) {
        lblCR_Click();
    }
}

void FrmSettings::closedByUser() {
    // The view has closed itself, so only the pointer is dropped; unload also closes it.
    view_.reset();
}

void FrmSettings::unload() {
    if (view_) {
        view_->close();
        // After the reset isOpen is false, and the next show builds a new view.
        view_.reset();
    }
}

void FrmSettings::changed() {
    if (view_) {
        view_->modelChanged();
    }
}

} // namespace ticker
