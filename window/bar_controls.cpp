#include "window/bar_controls.h"

#include "platform/window.h"
#include "settings/settings.h"
#include "window/bar_model.h"
#include "window/work_area.h"

#include <cstdlib>

namespace ticker {

namespace {
constexpr std::int32_t kSnapTwips = 150;
constexpr std::int16_t kTestKeyShift = shift_mask::Shift | shift_mask::Ctrl | shift_mask::Alt;
} // namespace

std::int32_t snapEdge(std::int32_t edge, std::int32_t docked) {
    return std::abs(edge - docked) <= kSnapTwips ? docked : edge;
}

BarControls::BarControls(BarWindow& bar, BarModel& model, const WorkArea& workArea,
                         const SettingsValues& settings, Commands commands)
    : bar_(bar), model_(model), workArea_(workArea), settings_(settings),
      commands_(std::move(commands)) {}

void BarControls::clearCollapsed() {
    Collapsed_ = false;
    model_.setVisible(ElementId::CollapseButton, true);
    model_.setVisible(ElementId::ExpandButton, false);
}

void BarControls::imgCollapse_Click() {
    if (Collapsed_) {
        return;
    }
    Collapsed_ = true;
    const auto width =
        static_cast<std::int32_t>(model_[ElementId::NamePlate].width) * kTwipsPerPixel;
    bar_.move(bar_.left(), bar_.top(), width, bar_.height());
    model_.setVisible(ElementId::CollapseButton, false);
    model_.setVisible(ElementId::ExpandButton, true);
}

void BarControls::imgExpand_Click() {
    if (!Collapsed_) {
        return;
    }
    Collapsed_ = false;
    bar_.move(bar_.left(), bar_.top(), workArea_.WorkAreaWidth(), bar_.height());
    model_.setVisible(ElementId::CollapseButton, true);
    model_.setVisible(ElementId::ExpandButton, false);
}

void BarControls::imgMinimise_Click() {
    bar_.setWindowState(WindowState::Minimised);
}

void BarControls::imgClose_Click() {
    commands_.unload();
}

void BarControls::Form_MouseDown() {
    if (!settings_.Moveable) {
        return;
    }
    bar_.runMoveLoop();
    const std::int32_t left = snapEdge(bar_.left(), workArea_.WorkAreaLeft());
    const std::int32_t top = snapEdge(bar_.top(), workArea_.dockedTop(bar_.height()));
    bar_.move(left, top, bar_.width(), bar_.height());
}

void BarControls::Form_MouseMove() {
    bar_.setMousePointer(settings_.Moveable ? MousePointer::SizeAll : MousePointer::Default);
}

void BarControls::Logo_MouseDown() {
    commands_.showSettings();
}

void BarControls::NamePlate_MouseDown() {
    commands_.openHomePage();
}

void BarControls::Form_KeyUp(std::int16_t keyCode, std::int16_t shift) {
    if (keyCode == key_code::F1 && shift == kTestKeyShift) {
        commands_.breakingNewsTest();
    }
}

} // namespace ticker
