/*
 * Builds the settings dialog's fourteen controls as plain data, placed in twips. Three helpers
 * stamp out labels, check boxes and text boxes with the geometry and fonts their kind shares. The
 * constructor fills each slot of `controls` at its `dialog_control` index, then sets up the OK
 * button and the credit line by hand.
 */
#include "settings/settings_dialog_model.h"

namespace ticker {

namespace {

// A bold font of the dialog's face at `points`; the headings, check boxes, text boxes and OK
// button use it, while the unit and credit labels take `kRegular`.
constexpr FontSpec bold(double points) {
    return FontSpec{kDialogFont, points, true};
}
const FontSpec kRegular{kDialogFont, 8.25, false};

// Labels are always white and transparent and keep the default `tabIndex` of -1, so they never
// take the focus.
DialogControl label(const char* name, const char* text, double left, double top, double width,
                    double height, FontSpec font) {
    DialogControl control;
    control.name = name;
    control.kind = DialogControlKind::Label;
    control.text = text;
    control.left = left;
    control.top = top;
    control.width = width;
    control.height = height;
    control.font = std::move(font);
    control.fore = kWhite;
    control.transparent = true;
    return control;
}

// Check boxes sit in the column at 3225, the same left edge as the text boxes, so every row's
// control lines up right of its label.
DialogControl checkBox(const char* name, double top, int tabIndex) {
    DialogControl control;
    control.name = name;
    control.kind = DialogControlKind::CheckBox;
    control.text = "N";
    control.left = 3225;
    control.top = top;
    control.width = 300;
    control.height = 270;
    control.font = bold(9.75);
    control.tabIndex = tabIndex;
    control.fore = kBlack;
    return control;
}

// `maxLength` caps each box at two characters; the text is centred in a box 390 wide.
DialogControl textBox(const char* name, double top, int tabIndex) {
    DialogControl control;
    control.name = name;
    control.kind = DialogControlKind::TextBox;
    control.left = 3225;
    control.top = top;
    control.width = 390;
    control.height = 240;
    control.font = bold(8.25);
    control.tabIndex = tabIndex;
    control.centred = true;
    control.maxLength = 2;
    control.fore = kBlack;
    control.back = kWhite;
    return control;
}

} // namespace

SettingsDialogModel::SettingsDialogModel() {
    using namespace dialog_control;
    // The rows' tops step by 375 twips (75, 450, 825, 1200, 1575), 25 pixels at 15 per pixel, and
    // each row's label, control and unit share one top.
    controls[StartupLabel] =
        label("StartupLabel", "Launch on Startup:", 180, 75, 4890, 240, bold(8.25));
    controls[StartupCheckBox] = checkBox("StartupCheckBox", 75, 1);
    controls[AltHeadlinesLabel] =
        label("AltHeadlinesLabel", "Alternate Headlines every:", 180, 450, 2865, 240, bold(8.25));
    controls[AltHeadlinesBox] = textBox("AltHeadlinesBox", 450, 2);
    // The text box ends at 3225 + 390 = 3615, so the unit at 3675 starts 60 twips (4 pixels) to
    // its right.
    controls[AltHeadlinesUnit] = label("AltHeadlinesUnit", "(secs)", 3675, 450, 465, 240, kRegular);
    controls[TopStoryHoldLabel] =
        label("TopStoryHoldLabel", "Hold Top Story for:", 180, 825, 2865, 240, bold(8.25));
    controls[TopStoryHoldBox] = textBox("TopStoryHoldBox", 825, 3);
    controls[TopStoryHoldUnit] = label("TopStoryHoldUnit", "(secs)", 3675, 825, 465, 240, kRegular);
    controls[MoveableLabel] = label("MoveableLabel", "Moveable?", 180, 1200, 1215, 240, bold(8.25));
    controls[MoveableCheckBox] = checkBox("MoveableCheckBox", 1200, 4);
    controls[AlertSoundLabel] =
        label("AlertSoundLabel", "Breaking News Sound Effect?", 180, 1575, 3090, 240, bold(8.25));
    controls[AlertSoundCheckBox] = checkBox("AlertSoundCheckBox", 1575, 5);

    DialogControl ok;
    ok.name = "OkButton";
    ok.kind = DialogControlKind::Button;
    ok.text = "&OK";
    ok.left = 1350;
    ok.top = 1875;
    ok.width = 840;
    ok.height = 315;
    ok.font = bold(8.25);
    // Tab index 0 puts OK first in the focus order, ahead of the check boxes and text boxes at 1
    // to 5.
    ok.tabIndex = 0;
    ok.fore = kBlack;
    ok.back = rgb(255, 255, 255); // the system's window colour
    controls[OkButton] = ok;

    // At width 4215 from left 0 the credit spans nearly the whole 4230-twip inner width, and its
    // bottom at 2250 + 240 = 2490 stays inside the 2550 inner height.
    DialogControl credit = label("CreditLabel", kCreditLine, 0, 2250, 4215, 240, kRegular);
    credit.centred = true;
    credit.handPointer = true;
    controls[CreditLabel] = credit;
}

} // namespace ticker
