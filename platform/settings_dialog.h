#pragma once

#include "platform/window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ticker {

class SettingsDialogModel;

/// What the settings dialog's view reports to the program; every call comes on the
/// user-interface thread. Controls are named by their index in the model.
class SettingsDialogEvents {
  public:
    virtual ~SettingsDialogEvents() = default;
    /// The user ticked or cleared a check box.
    virtual void checkClicked(std::size_t control) = 0;
    /// A character typed into a text box, as its character code; the handler sets
    /// it to 0 to discard the character before it reaches the box.
    virtual void keyPress(std::size_t control, std::int16_t& character) = 0;
    /// Text pasted into a text box (by the context menu or Shift+Insert); false
    /// refuses the whole paste.
    virtual bool acceptPaste(std::size_t control, const std::string& text) = 0;
    /// The text of a text box changed through the user's editing.
    virtual void textEdited(std::size_t control, const std::string& text) = 0;
    virtual void buttonClicked(std::size_t control) = 0;
    virtual void labelClicked(std::size_t control) = 0;
    /// The user closed the dialog with its close box; the view is closed already.
    virtual void closedByUser() = 0;
};

/// The settings dialog on screen, bound to its model.
class SettingsDialogView : public WindowBase {
  public:
    /// Shows the dialog centred on the screen, the focus on the model's first control
    /// in tab order.
    virtual void show() = 0;
    /// Brings the open dialog to the front and gives it the focus.
    virtual void bringToFront() = 0;
    /// Gives the dialog the bar's window icon.
    virtual void copyIconFromBar() = 0;
    /// The model's controls changed (text, value, place): show them as they are now.
    virtual void modelChanged() = 0;
    /// Closes the dialog for good; the view may be destroyed after this returns.
    virtual void close() = 0;
};

/// Makes settings dialog views.
class SettingsDialogFactory {
  public:
    virtual ~SettingsDialogFactory() = default;
    virtual std::unique_ptr<SettingsDialogView>
    createSettingsDialog(const SettingsDialogModel& model, SettingsDialogEvents& events) = 0;
};

} // namespace ticker
