#pragma once

#include "platform/colour.h"
#include "platform/text_measurer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ticker {

enum class DialogControlKind : std::uint8_t { Label, CheckBox, TextBox, Button };

/// One control of the settings dialog; place and size in twips (15 per pixel).
struct DialogControl {
    const char* name = "";
    DialogControlKind kind = DialogControlKind::Label;
    std::string text;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    FontSpec font;
    int tabIndex = -1;        ///< order of the focus; -1: takes no focus
    bool centred = false;     ///< text centred in the control
    int maxLength = 0;        ///< text boxes: most characters; 0: no limit
    bool handPointer = false; ///< the pointing hand while the mouse is over it
    bool checked = false;     ///< check boxes
    Colour fore = kBlack;
    Colour back = kWhite;
    bool transparent = false; ///< labels: drawn without a background
};

/// The controls' indexes in `SettingsDialogModel::controls`.
namespace dialog_control {
inline constexpr std::size_t StartupLabel = 0;
inline constexpr std::size_t StartupCheckBox = 1;
inline constexpr std::size_t AltHeadlinesLabel = 2;
inline constexpr std::size_t AltHeadlinesBox = 3;
inline constexpr std::size_t AltHeadlinesUnit = 4;
inline constexpr std::size_t TopStoryHoldLabel = 5;
inline constexpr std::size_t TopStoryHoldBox = 6;
inline constexpr std::size_t TopStoryHoldUnit = 7;
inline constexpr std::size_t MoveableLabel = 8;
inline constexpr std::size_t MoveableCheckBox = 9;
inline constexpr std::size_t AlertSoundLabel = 10;
inline constexpr std::size_t AlertSoundCheckBox = 11;
inline constexpr std::size_t OkButton = 12;
inline constexpr std::size_t CreditLabel = 13;
} // namespace dialog_control
inline constexpr std::size_t kDialogControlCount = 14;

inline constexpr const char* kSettingsCaption = "Settings";
inline constexpr double kDialogInnerWidth = 4230;  ///< twips
inline constexpr double kDialogInnerHeight = 2550; ///< twips
inline constexpr const char* kDialogFont = "MS Sans Serif";
inline constexpr const char* kCreditLine = "Vornic Desktop Ticker by Vornic News";

/// The settings dialog's window and controls, as data.
class SettingsDialogModel {
  public:
    SettingsDialogModel();

    std::string caption = kSettingsCaption;
    Colour background = 0;
    std::array<DialogControl, kDialogControlCount> controls;
};

} // namespace ticker
