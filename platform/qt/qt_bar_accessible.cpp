#include "platform/qt/qt_bar_accessible.h"

#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_run_soon.h"

#include <QAccessible>
#include <QPointer>
#include <QWindow>

#include <string_view>
#include <utility>

namespace ticker {

namespace {

constexpr std::array<BarPart, kBarPartCount> kParts = {
    BarPart::Collapse, BarPart::Expand,   BarPart::Minimise,
    BarPart::Close,    BarPart::Settings, BarPart::HomePage,
    BarPart::Headline, BarPart::Banner,   BarPart::Description,
};

constexpr std::size_t index(BarPart part) {
    return static_cast<std::size_t>(part);
}

QAccessible::Role roleOf(BarPart part) {
    switch (part) {
    case BarPart::HomePage:
    case BarPart::Headline:
    case BarPart::Description:
        return QAccessible::Link;
    case BarPart::Banner:
        return QAccessible::AlertMessage;
    default:
        return QAccessible::PushButton;
    }
}

/// A tool-tip without the ellipsis that marks a command opening a window.
std::string withoutEllipsis(std::string text) {
    constexpr std::string_view kEllipsis = "...";
    if (text.size() > kEllipsis.size() && text.ends_with(kEllipsis)) {
        text.resize(text.size() - kEllipsis.size());
    }
    return text;
}

/// One part of the bar for assistive technology: its role, its name from the model, its
/// place on the screen, and a press that clicks it.
class BarPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    BarPartAccessible(QtBarWindow& bar, BarPart part) : bar_(&bar), part_(part) {}

    bool isValid() const override { return bar_ && bar_->barModel(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        // A part not on show has no text: its element shows nothing, or something else (the
        // banner's label shows the story's title again).
        const BarModel* model = isValid() ? bar_->barModel() : nullptr;
        if (!model || !onShow(*model, part_)) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return qText(partName(*model, part_));
        case QAccessible::Description: {
            // A tool-tip that says more than the name ("Click for Full Story").
            const std::string tip = withoutEllipsis((*model)[elementOf(part_)].toolTip);
            return tip == partName(*model, part_) ? QString() : qText(tip);
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const BarModel* model = isValid() ? bar_->barModel() : nullptr;
        if (!model || !onShow(*model, part_)) {
            return {};
        }
        const Element& e = (*model)[elementOf(part_)];
        const QRect place = QRectF(e.left, e.top, e.width, e.height).toAlignedRect();
        return QRect(bar_->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::Role role() const override { return roleOf(part_); }

    QAccessible::State state() const override {
        QAccessible::State s;
        const BarModel* model = isValid() ? bar_->barModel() : nullptr;
        s.invisible = !model || !onShow(*model, part_) || !bar_->isVisible();
        s.offscreen = s.invisible;
        s.linked = roleOf(part_) == QAccessible::Link;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    /// Clicks the part as the mouse would, soon; see `QtBarWindow::pressElement`.
    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && bar_) {
            bar_->pressElement(elementOf(part_));
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<QtBarWindow> bar_;
    BarPart part_;
};

/// The part that `id` shows now.
BarPart partOf(const BarModel& model, ElementId id) {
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
        return model[id].alert ? BarPart::Banner : BarPart::Headline;
    default:
        return BarPart::Description;
    }
}

QAccessibleInterface* barFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(QtBarWindow::staticMetaObject.className())) {
        return nullptr;
    }
    auto* bar = qobject_cast<QtBarWindow*>(object);
    return bar ? new QtBarAccessible(*bar) : nullptr;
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
        break;
    }
    return ElementId::Description;
}

bool onShow(const BarModel& model, BarPart part) {
    const Element& e = model[elementOf(part)];
    if (!e.visible) {
        return false;
    }
    if (e.kind == ElementKind::Label && labelText(e.caption).empty()) {
        return false;
    }
    if (part == BarPart::Headline) {
        return !e.alert;
    }
    if (part == BarPart::Banner) {
        return e.alert;
    }
    return true;
}

std::string partName(const BarModel& model, BarPart part) {
    const Element& e = model[elementOf(part)];
    return e.kind == ElementKind::Label ? labelText(e.caption) : withoutEllipsis(e.toolTip);
}

QtBarAccessible::QtBarAccessible(QtBarWindow& bar)
    : QAccessibleWidget(&bar, QAccessible::Window), bar_(bar) {
    for (const BarPart p : kParts) {
        parts_[index(p)] = QAccessible::registerAccessibleInterface(new BarPartAccessible(bar, p));
    }
}

QtBarAccessible::~QtBarAccessible() {
    for (const QAccessible::Id id : parts_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

int QtBarAccessible::childCount() const {
    const BarModel* model = bar_.barModel();
    int count = 0;
    for (const BarPart p : kParts) {
        count += model && onShow(*model, p) ? 1 : 0;
    }
    return count;
}

QAccessibleInterface* QtBarAccessible::child(int index) const {
    const BarModel* model = bar_.barModel();
    if (!model || index < 0) {
        return nullptr;
    }
    for (const BarPart p : kParts) {
        if (onShow(*model, p) && index-- == 0) {
            return part(p);
        }
    }
    return nullptr;
}

int QtBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const BarModel* model = bar_.barModel();
    if (!model || !child) {
        return -1;
    }
    int at = 0;
    for (const BarPart p : kParts) {
        if (!onShow(*model, p)) {
            continue;
        }
        if (part(p) == child) {
            return at;
        }
        ++at;
    }
    return -1;
}

QAccessibleInterface* QtBarAccessible::childAt(int x, int y) const {
    const BarModel* model = bar_.barModel();
    if (!model) {
        return nullptr;
    }
    const QPointF local = bar_.mapFromGlobal(QPointF(x, y));
    const auto hit = model->hitTest(local.x(), local.y());
    if (!hit) {
        return nullptr;
    }
    const BarPart p = partOf(*model, *hit);
    return onShow(*model, p) ? part(p) : nullptr;
}

QAccessibleInterface* QtBarAccessible::part(BarPart p) const {
    return QAccessible::accessibleInterface(parts_[index(p)]);
}

void installBarAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(barFactory);
    }
}

void BarAccessibilityEvents::update(QtBarWindow& bar) {
    const BarModel* model = bar.barModel();
    if (!model) {
        return;
    }
    std::array<Seen, kBarPartCount> now;
    for (const BarPart p : kParts) {
        now[index(p)] = Seen{onShow(*model, p), partName(*model, p)};
    }
    const bool looked = std::exchange(looked_, true);
    const std::array<Seen, kBarPartCount> before = std::exchange(seen_, now);
    // Nothing to tell before the first look, nor while no assistive technology listens.
    if (!looked || !QAccessible::isActive()) {
        return;
    }
    auto* accessible = dynamic_cast<QtBarAccessible*>(QAccessible::queryAccessibleInterface(&bar));
    if (!accessible) {
        return;
    }
    const auto send = [](QAccessibleInterface* part, QAccessible::Event type) {
        QAccessibleEvent event(part, type);
        QAccessible::updateAccessibility(&event);
    };
    for (const BarPart p : kParts) {
        const Seen& was = before[index(p)];
        const Seen& is = now[index(p)];
        QAccessibleInterface* part = accessible->part(p);
        // A part joins or leaves the bar's children as it comes on show or goes: on Linux
        // Qt tells the accessibility bus of the one as a child added to the bar and of the
        // other as a child removed. (Its signals for QAccessible::ObjectReorder are
        // malformed in Qt 6.4.)
        if (is.onShow && !was.onShow) {
            send(part, QAccessible::ObjectCreated);
            send(part, QAccessible::ObjectShow);
            if (p == BarPart::Banner) {
                send(part, QAccessible::Alert);
            }
        } else if (!is.onShow && was.onShow) {
            send(part, QAccessible::ObjectHide);
            send(part, QAccessible::ObjectDestroyed);
        } else if (is.onShow && is.name != was.name) {
            send(part, QAccessible::NameChanged);
        }
    }
}

ElementPresses::ElementPresses(std::function<void(ElementId)> click, std::function<bool()> blocked)
    : GatedCaller(qtRunSoon()), click_(std::move(click)), blocked_(std::move(blocked)),
      self_(std::make_shared<ElementPresses*>(this)) {}

void ElementPresses::press(ElementId id) {
    waiting_.push_back(id);
    resume();
}

void ElementPresses::resume() {
    if (scheduled_ || waiting_.empty()) {
        return;
    }
    scheduled_ = true;
    qtRunSoon()([alive = std::weak_ptr<ElementPresses*>(self_)] {
        if (const std::shared_ptr<ElementPresses*> presses = alive.lock()) {
            (*presses)->scheduled_ = false;
            (*presses)->deliver();
        }
    });
}

void ElementPresses::deliver() {
    while (!waiting_.empty()) {
        if (blocked_() || !mayCall()) {
            return; // resume() or the gate's opening brings them
        }
        const ElementId id = waiting_.front();
        waiting_.pop_front();
        click_(id);
    }
}

} // namespace ticker
