#include "settings/settings_dialog_model.h"

namespace ticker {

namespace {

constexpr FontSpec bold(double points) {
    return FontSpec{kDialogFont, points, true};
}
const FontSpec kRegular{kDialogFont, 8.25, false};

DialogControl label(const char* name, const char* text, double l, double t, double w, double h,
                    FontSpec font) {
    DialogControl c;
    c.name = name;
    c.kind = DialogControlKind::Label;
    c.text = text;
    c.left = l;
    c.top = t;
    c.width = w;
    c.height = h;
    c.font = std::move(font);
    c.fore = kWhite;
    c.transparent = true;
    return c;
}

DialogControl checkBox(const char* name, double top, int tab) {
    DialogControl c;
    c.name = name;
    c.kind = DialogControlKind::CheckBox;
    c.text = "N";
    c.left = 3225;
    c.top = top;
    c.width = 300;
    c.height = 270;
    c.font = bold(9.75);
    c.tabIndex = tab;
    c.fore = kBlack;
    return c;
}

DialogControl textBox(const char* name, double top, int tab) {
    DialogControl c;
    c.name = name;
    c.kind = DialogControlKind::TextBox;
    c.left = 3225;
    c.top = top;
    c.width = 390;
    c.height = 240;
    c.font = bold(8.25);
    c.tabIndex = tab;
    c.centred = true;
    c.maxLength = 2;
    c.fore = kBlack;
    c.back = kWhite;
    return c;
}

} // namespace

SettingsDialogModel::SettingsDialogModel() {
    using namespace dlg;
    controls[lblStartup] =
        label("lblStartup", "Launch on Startup:", 180, 75, 4890, 240, bold(8.25));
    controls[chkStartup] = checkBox("chkStartup", 75, 1);
    controls[lblAltHeadlines] =
        label("lblAltHeadlines", "Alternate Headlines every:", 180, 450, 2865, 240, bold(8.25));
    controls[txtAltHeadlines] = textBox("txtAltHeadlines", 450, 2);
    controls[lblAltHeadlinesUnit] =
        label("lblAltHeadlinesUnit", "(secs)", 3675, 450, 465, 240, kRegular);
    controls[lblTopStoryHold] =
        label("lblTopStoryHold", "Hold Top Story for:", 180, 825, 2865, 240, bold(8.25));
    controls[txtTopStoryHold] = textBox("txtTopStoryHold", 825, 3);
    controls[lblTopStoryHoldUnit] =
        label("lblTopStoryHoldUnit", "(secs)", 3675, 825, 465, 240, kRegular);
    controls[lblMoveable] = label("lblMoveable", "Moveable?", 180, 1200, 1215, 240, bold(8.25));
    controls[chkMoveable] = checkBox("chkMoveable", 1200, 4);
    controls[lblSFX] =
        label("lblSFX", "Breaking News Sound Effect?", 180, 1575, 3090, 240, bold(8.25));
    controls[chkSFX] = checkBox("chkSFX", 1575, 5);

    DialogControl ok;
    ok.name = "cmdOK";
    ok.kind = DialogControlKind::Button;
    ok.text = "&OK";
    ok.left = 1350;
    ok.top = 1875;
    ok.width = 840;
    ok.height = 315;
    ok.font = bold(8.25);
    ok.tabIndex = 0;
    ok.fore = kBlack;
    ok.back = rgb(255, 255, 255); // the system's window colour
    controls[cmdOK] = ok;

    DialogControl credit = label("lblCR", kCreditLine, 0, 2250, 4215, 240, kRegular);
    credit.centred = true;
    credit.handPointer = true;
    controls[lblCR] = credit;
}

} // namespace ticker
