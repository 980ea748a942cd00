/*
 * Maps the bar model's elements to the parts that assistive technology sees and back, and works
 * out each part's role, name and description. elementOf and partOf nearly invert each other:
 * Headline and Banner share the headline element, and partOf chooses between them by the element's
 * alert flag. onShow, partName and partAt build on this mapping. PartWatch keeps each part's state
 * from the previous look so it can report what changed. ElementPresses queues requested presses
 * and gives them from runSoon callbacks, holding them back while blocked() holds or the
 * GatedCaller base refuses the call.
 */
#include "window/bar_accessibility.h"

#include <string_view>
#include <utility>

namespace ticker {

namespace {

// The enum's values run 0 to 8 in declaration order, the same order as kBarParts, so a part is its
// own array slot.
constexpr std::size_t index(BarPart part) {
    return static_cast<std::size_t>(part);
}

} // namespace

ElementId elementOf(BarPart part) {
    switch (part) {
    case BarPart::Collapse:
        return ElementId::CollapseButton;
    case BarPart::Expand:
        return ElementId::ExpandButton;
    case BarPart::Minimise:
        return ElementId::MinimiseButton;
    case BarPart::Close:
        return ElementId::CloseButton;
    case BarPart::Settings:
        return ElementId::Logo;
    case BarPart::HomePage:
        return ElementId::NamePlate;
    case BarPart::Headline:
    case BarPart::Banner:
        return ElementId::Headline;
    case BarPart::Description:
        // Description breaks out to the return below, so every path returns without a default
        // label.
        break;
    }
    return ElementId::Description;
}

std::optional<BarPart> partOf(const BarModel& model, ElementId id) {
    switch (id) {
    case ElementId::CollapseButton:
        return BarPart::Collapse;
    case ElementId::ExpandButton:
        return BarPart::Expand;
    case ElementId::MinimiseButton:
        return BarPart::Minimise;
    case ElementId::CloseButton:
        return BarPart::Close;
    case ElementId::Logo:
        return BarPart::Settings;
    case ElementId::NamePlate:
        return BarPart::HomePage;
    case ElementId::Headline:
        // One element serves two parts: while its alert flag is set it is the Banner, otherwise
        // the Headline.
        return model[id].alert ? BarPart::Banner : BarPart::Headline;
    case ElementId::Description:
        return BarPart::Description;
    case ElementId::HeadlineBand:
    case ElementId::HeadlineCover:
    case ElementId::DescriptionCover:
        break;
    }
    return std::nullopt;
}

bool onShow(const BarModel& model, BarPart part) {
    const Element& e = model[elementOf(part)];
    if (!e.visible) {
        return false;
    }
    // A visible label with empty text is not on show.
    if (e.kind == ElementKind::Label && labelText(e.caption).empty()) {
        return false;
    }
    // At most one of Headline and Banner is on show: with alert set only Banner passes, otherwise
    // only Headline.
    if (part == BarPart::Headline) {
        return !e.alert;
    }
    if (part == BarPart::Banner) {
        return e.alert;
    }
    return true;
}

PartRole roleOf(BarPart part) {
    switch (part) {
    case BarPart::HomePage:
    case BarPart::Headline:
    case BarPart::Description:
        return PartRole::Link;
    case BarPart::Banner:
        return PartRole::Alert;
    // The four window buttons and Settings.
    default:
        return PartRole::PushButton;
    }
}

std::string withoutEllipsis(std::string text) {
    constexpr std::string_view kEllipsis = "...";
    // The strict comparison leaves a bare "..." as it is; "Settings..." becomes "Settings".
    if (text.size() > kEllipsis.size() && text.ends_with(kEllipsis)) {
        text.resize(text.size() - kEllipsis.size());
    }
    return text;
}

std::string partName(const BarModel& model, BarPart part) {
    const Element& e = model[elementOf(part)];
    return e.kind == ElementKind::Label ? labelText(e.caption) : withoutEllipsis(e.toolTip);
}

std::string partDescription(const BarModel& model, BarPart part) {
    std::string tip = withoutEllipsis(model[elementOf(part)].toolTip);
    // The description is kept only when it adds to the name. A label whose tool-tip repeats its
    // text gives an empty string; "Click for Full Story" under a headline is kept.
    return tip == partName(model, part) ? std::string() : tip;
}

std::optional<BarPart> partAt(const BarModel& model, double x, double y) {
    const auto hit = model.hitTest(x, y);
    if (!hit) {
        return std::nullopt;
    }
    const auto part = partOf(model, *hit);
    // The element hit may have no part (a filled rectangle), or its part may not be on show, such
    // as an empty label.
    if (!part || !onShow(model, *part)) {
        return std::nullopt;
    }
    return part;
}

std::optional<BarPoint> pressPoint(const BarModel& model, ElementId id) {
    const Element& e = model[id];
    const BarPoint centre{e.left + e.width / 2, e.top + e.height / 2};
    // The centre, for example left 10 and width 20 giving x 20, counts only when this element
    // still takes a press there and no other lies over it.
    if (!e.visible || model.hitTest(centre.x, centre.y) != id) {
        return std::nullopt;
    }
    return centre;
}

std::string storyText(const BarModel& model) {
    std::string text;
    for (const ElementId label : {ElementId::Headline, ElementId::Description}) {
        const std::string line = labelText(model[label].caption);
        if (!line.empty()) {
            // The newline goes only between two non-empty lines, so an empty headline leaves just
            // the description.
            text += text.empty() ? line : "\n" + line;
        }
    }
    return text;
}

std::vector<PartChange> PartWatch::look(const BarModel& model) {
    std::array<Seen, kBarPartCount> now;
    for (const BarPart p : kBarParts) {
        now[index(p)] = Seen{onShow(model, p), partName(model, p)};
    }
    // The previous flag comes back and true stays, so only the first call sees false.
    const bool looked = std::exchange(looked_, true);
    // seen_ takes the new state before the early return, so the first look records the starting
    // point.
    const std::array<Seen, kBarPartCount> before = std::exchange(seen_, now);
    std::vector<PartChange> changes;
    if (!looked) {
        return changes;
    }
    using Kind = PartChange::Kind;
    for (const BarPart p : kBarParts) {
        const Seen& was = before[index(p)];
        const Seen& is = now[index(p)];
        if (is.onShow && !was.onShow) {
            // Only the banner coming on show is flagged for an alert announcement.
            changes.push_back({p, Kind::CameOnShow, p == BarPart::Banner});
        } else if (!is.onShow && was.onShow) {
            changes.push_back({p, Kind::LeftShow, false});
        } else if (is.onShow && is.name != was.name) {
            changes.push_back({p, Kind::Renamed, false});
        }
    }
    return changes;
}

ElementPresses::ElementPresses(RunSoon runSoon, std::function<void(ElementId)> click,
                               std::function<bool()> blocked)
    : GatedCaller(runSoon), runSoon_(std::move(runSoon)), click_(std::move(click)),
      blocked_(std::move(blocked)), self_(std::make_shared<ElementPresses*>(this)) {}

void ElementPresses::press(ElementId id) {
    waiting_.push_back(id);
    resume();
}

void ElementPresses::resume() {
    // scheduled_ allows at most one pending runSoon callback; presses made before it runs are
    // given in that same run.
    if (scheduled_ || waiting_.empty()) {
        return;
    }
    scheduled_ = true;
    runSoon_([alive = std::weak_ptr<ElementPresses*>(self_)] {
        if (const std::shared_ptr<ElementPresses*> presses = alive.lock()) {
            (*presses)->scheduled_ = false;
            (*presses)->deliver();
        }
    });
}

void ElementPresses::deliver() {
    while (!waiting_.empty()) {
        // The check runs before each click, because click_ itself can make blocked() hold or close
        // the gate; the id stays at the front, so the order is kept.
        if (blocked_() || !mayCall()) {
            return; // resume() or the gate's opening brings them
        }
        const ElementId id = waiting_.front();
        // Popping before click_ keeps a re-entrant deliver from giving the same press twice.
        waiting_.pop_front();
        click_(id);
    }
}

} // namespace ticker
