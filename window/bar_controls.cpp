/*
 * Routes the bar's mouse and key events to their handlers. A press asks the model which element
 * lies under the mouse; a press on the bare surface runs the window's move loop and then snaps the
 * left and top edges to the docked place. A left press is remembered in `pressed_`, so that the
 * release counts as a click only on that same element. Collapse and expand resize the window in
 * twips and swap which of the two buttons the model shows, and the remaining actions are the
 * owner's `Commands` callbacks.
 */
#include "window/bar_controls.h"

#include "platform/window.h"
#include "settings/settings.h"
#include "window/bar_model.h"
#include "window/work_area.h"

#include <cstdlib>

namespace ticker {

namespace {
// Snap distance in twips, both ends included: with a docked top of 0, a release at 150 snaps to 0,
// while a release at 151 stays where it is.
constexpr std::int32_t kSnapTwips = 150;
// `Form_KeyUp` compares the whole mask with `==`, so the test key fires only with Shift, Ctrl and
// Alt all held and no other modifier bit set.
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

void BarControls::mouseDown(double x, double y, std::int16_t button) {
    const std::optional<ElementId> element = model_.hitTest(x, y);
    // A press of any other button clears the stored element, so a left press followed by a right
    // press can never end in a click.
    pressed_ = button == mouse_button::Left ? element : std::nullopt;
    if (!element) {
        Form_MouseDown();
    } else if (*element == ElementId::Logo) {
        Logo_MouseDown();
    } else if (*element == ElementId::NamePlate) {
        NamePlate_MouseDown();
    }
}

void BarControls::mouseUp(double x, double y, std::int16_t button) {
    const std::optional<ElementId> pressed = pressed_;
    pressed_.reset();
    // A release over another element, or over the surface (nothing), compares unequal to the
    // stored element, so moving off an element before letting go cancels the click.
    if (button != mouse_button::Left || !pressed || model_.hitTest(x, y) != pressed) {
        return;
    }
    switch (*pressed) {
    case ElementId::CollapseButton:
        imgCollapse_Click();
        break;
    case ElementId::ExpandButton:
        imgExpand_Click();
        break;
    case ElementId::MinimiseButton:
        imgMinimise_Click();
        break;
    case ElementId::CloseButton:
        imgClose_Click();
        break;
    case ElementId::Headline:
    case ElementId::Description:
        // Both lines show the hand and "Click for Full Story": both open the story.
        commands_.openStory();
        break;
    default:
        break;
    }
}

void BarControls::mouseMove(double x, double y) {
    if (!model_.hitTest(x, y)) {
        Form_MouseMove();
    }
}

void BarControls::imgCollapse_Click() {
    // Both guards make collapse and expand do nothing when repeated, so the button swap and the
    // resize happen once per change.
    if (Collapsed_) {
        return;
    }
    Collapsed_ = true;
    // The collapsed width is the name plate's pixel width, truncated to whole pixels, times
    // `kTwipsPerPixel`, because the window is moved in twips.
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
    // Expanding sets the full work-area width; it does not restore whatever width the bar had
    // before it collapsed.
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
    dragging_ = true;
    // `runMoveLoop` blocks until the user lets go, so `dragging_` is true only for the span of the
    // drag.
    bar_.runMoveLoop();
    dragging_ = false;
    const std::int32_t dockedLeft = workArea_.WorkAreaLeft();
    const std::int32_t dockedTop = workArea_.dockedTop(bar_.height());
    // Each edge snaps on its own: the left edge may snap while the top edge stays off its docked
    // place.
    const std::int32_t left = snapEdge(bar_.left(), dockedLeft);
    const std::int32_t top = snapEdge(bar_.top(), dockedTop);
    bar_.move(left, top, bar_.width(), bar_.height());
    // For example, a left edge that snapped to the docked left with a top still 300 twips away
    // leaves `draggedAway_` true.
    draggedAway_ = left != dockedLeft || top != dockedTop;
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
