#pragma once

#include "platform/settings_dialog.h"
#include "settings/settings_dialog_model.h"

#include <functional>
#include <memory>
#include <string>

namespace ticker {

class AppServices;
class LogonRegistry;
class MessageBox;
class Settings;
class Shell;

inline constexpr const char* kHoldWarning =
    "Top Story Hold Time must not be less than Alternate Headlines Time.";

/// The settings dialog: opened from the bar's settings logo, it reloads the
/// settings from the file, lets the user change them, checks the two times and
/// saves them to the file and into the running ticker.
class FrmSettings : public SettingsDialogEvents {
  public:
    struct Services {
        Settings& settings;
        AppServices& app;
        LogonRegistry& registry;
        MessageBox& messages;
        Shell& shell;
        SettingsDialogFactory& factory;
        /// OK with the alert on: the alert is written out and opened afresh, any
        /// failure shown in front of the dialog.
        std::function<void(WindowBase& dialog)> prepareAlertSound;
    };

    FrmSettings(Services services, std::string creditUrl);
    ~FrmSettings() override;

    /// Shows the dialog without making it modal; an open dialog only comes forward.
    void show();
    bool isOpen() const { return view_ != nullptr; }

    const SettingsDialogModel& model() const { return model_; }

    void Form_Load();
    void chkStartup_Click() { checkText(dialog_control::StartupCheckBox); }
    void chkMoveable_Click() { checkText(dialog_control::MoveableCheckBox); }
    void chkSFX_Click() { checkText(dialog_control::AlertSoundCheckBox); }
    void txtAltHeadlines_KeyPress(std::int16_t& character) { filterKey(character); }
    void txtTopStoryHold_KeyPress(std::int16_t& character) { filterKey(character); }
    void cmdOK_Click();
    void lblCR_Click();

    // What the view reports.
    void checkClicked(std::size_t control) override;
    void keyPress(std::size_t control, std::int16_t& character) override;
    bool acceptPaste(std::size_t control, const std::string& text) override;
    void textEdited(std::size_t control, const std::string& text) override;
    void buttonClicked(std::size_t control) override;
    void labelClicked(std::size_t control) override;
    void closedByUser() override;

    /// Lets through only the digits and Backspace; every other character becomes 0.
    static void filterKey(std::int16_t& character);
    /// True for a paste of one or two digits.
    static bool isTimePaste(const std::string& text);

  private:
    void checkText(std::size_t box);
    void setChecked(std::size_t box, bool checked);
    void unload();
    void changed();

    Services services_;
    std::string creditUrl_;
    SettingsDialogModel model_;
    std::unique_ptr<SettingsDialogView> view_;
};

} // namespace ticker
