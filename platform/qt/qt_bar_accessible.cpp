/*
 * Exposes the bar window to assistive technology through Qt's accessibility framework. A factory
 * installed once gives Qt a QtBarAccessible for each QtBarWindow. That interface builds one
 * BarPartAccessible per BarPart in its constructor, registers each with Qt's cache and deletes
 * them in its destructor. The children it reports are only the parts on show in the window's
 * current BarModel, counted in kBarParts order, so indices shift as parts come and go.
 * BarAccessibilityEvents compares the model with what its PartWatch last saw and sends Qt the
 * create, show, alert, hide, destroy and rename events for those same part interfaces.
 */
#include "platform/qt/qt_bar_accessible.h"

#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_conversions.h"

#include <QAccessible>
#include <QPointer>
#include <QWindow>

#include <string_view>
#include <utility>

namespace ticker {

namespace {

// The slot of a part in parts_, taken from its enum value.
constexpr std::size_t index(BarPart part) {
    return static_cast<std::size_t>(part);
}

// Maps the model's role onto Qt's; PushButton breaks out of the switch to the shared return, so
// every role gets a value.
QAccessible::Role qtRole(BarPart part) {
    switch (roleOf(part)) {
    case PartRole::Link:
        return QAccessible::Link;
    case PartRole::Alert:
        return QAccessible::AlertMessage;
    case PartRole::PushButton:
        break;
    }
    return QAccessible::PushButton;
}

/// One part of the bar for assistive technology: its role, its name from the model, its
/// place on the screen, and a press that clicks it.
class BarPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    // The bar is held through a QPointer, so once the window is destroyed bar_ reads null and the
    // methods below answer as for an invalid part instead of touching a freed widget.
    BarPartAccessible(QtBarWindow& bar, BarPart part) : bar_(&bar), part_(part) {}

    // Valid only while the window lives and has a model attached; text, rect and state all go
    // through this check.
    bool isValid() const override { return bar_ && bar_->barModel(); }
    // A part is no QObject of its own; Qt knows it only by the Id QtBarAccessible registered for
    // it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->windowHandle() : nullptr; }
    // The parent is the window's own interface, which barFactory makes a QtBarAccessible.
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    // Parts are leaves: no children, and -1 for any child asked about.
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
        case QAccessible::Description:
            return qText(partDescription(*model, part_));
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
        // The element's box is in the window's logical coordinates and may be fractional;
        // toAlignedRect widens it to whole pixels (left 2.5, width 3 becomes x 2, width 4) before
        // it is mapped to the screen.
        const Element& e = (*model)[elementOf(part_)];
        const QRect place = QRectF(e.left, e.top, e.width, e.height).toAlignedRect();
        return QRect(bar_->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::Role role() const override { return qtRole(part_); }

    QAccessible::State state() const override {
        QAccessible::State s;
        const BarModel* model = isValid() ? bar_->barModel() : nullptr;
        // Hidden when the model is gone, the part is not on show or the window itself is hidden;
        // offscreen follows the same test.
        s.invisible = !model || !onShow(*model, part_) || !bar_->isVisible();
        s.offscreen = s.invisible;
        s.linked = roleOf(part_) == PartRole::Link;
        return s;
    }

    // Only the action interface is offered; through it Qt finds actionNames and doAction.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // The one action is Qt's standard press, the name doAction checks for.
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

// Qt asks this for each object it needs an interface for; only an object whose class name is
// exactly QtBarWindow's gets one, and null is returned for the rest.
QAccessibleInterface* barFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(QtBarWindow::staticMetaObject.className())) {
        return nullptr;
    }
    auto* bar = qobject_cast<QtBarWindow*>(object);
    return bar ? new QtBarAccessible(*bar) : nullptr;
}

} // namespace

// Each part is registered with Qt's cache; the Ids kept here are looked up again through part().
QtBarAccessible::QtBarAccessible(QtBarWindow& bar)
    : QAccessibleWidget(&bar, QAccessible::Window), bar_(bar) {
    for (const BarPart p : kBarParts) {
        parts_[index(p)] = QAccessible::registerAccessibleInterface(new BarPartAccessible(bar, p));
    }
}

// The parts leave the cache together with the bar's interface, so no part Id outlives it.
QtBarAccessible::~QtBarAccessible() {
    for (const QAccessible::Id id : parts_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

// Counts only the parts on show; with no model the bar has no children.
int QtBarAccessible::childCount() const {
    const BarModel* model = bar_.barModel();
    int count = 0;
    for (const BarPart p : kBarParts) {
        count += model && onShow(*model, p) ? 1 : 0;
    }
    return count;
}

// Walks kBarParts and skips hidden parts; the post-decrement runs only for a part on show. With A
// hidden and B, C on show, index 0 gives B and index 1 gives C.
QAccessibleInterface* QtBarAccessible::child(int index) const {
    const BarModel* model = bar_.barModel();
    if (!model || index < 0) {
        return nullptr;
    }
    for (const BarPart p : kBarParts) {
        if (onShow(*model, p) && index-- == 0) {
            return part(p);
        }
    }
    return nullptr;
}

// The same walk in the same order as child(), so indexOfChild(child(i)) is i while the model stays
// the same.
int QtBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const BarModel* model = bar_.barModel();
    if (!model || !child) {
        return -1;
    }
    int at = 0;
    for (const BarPart p : kBarParts) {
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
    // Qt passes screen coordinates; the model's hit test works in the window's logical ones.
    const QPointF local = bar_.mapFromGlobal(QPointF(x, y));
    const auto p = partAt(*model, local.x(), local.y());
    return p ? part(*p) : nullptr;
}

// Answers whether or not the part is on show, so events can still name a part that is leaving.
QAccessibleInterface* QtBarAccessible::part(BarPart p) const {
    return QAccessible::accessibleInterface(parts_[index(p)]);
}

// The flag keeps the factory from being installed again when another bar window is built.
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
    // The watch is updated before the listener test, so changes made while nobody listens are
    // consumed and not announced later.
    const std::vector<PartChange> changes = watch_.look(*model);
    // Nothing to tell while no assistive technology listens.
    if (changes.empty() || !QAccessible::isActive()) {
        return;
    }
    // The bar's interface comes from Qt's cache; the cast fails unless barFactory supplied it.
    auto* accessible = dynamic_cast<QtBarAccessible*>(QAccessible::queryAccessibleInterface(&bar));
    if (!accessible) {
        return;
    }
    const auto send = [](QAccessibleInterface* part, QAccessible::Event type) {
        QAccessibleEvent event(part, type);
        QAccessible::updateAccessibility(&event);
    };
    for (const PartChange& change : changes) {
        QAccessibleInterface* part = accessible->part(change.part);
        // A part joins or leaves the bar's children as it comes on show or goes: on Linux
        // Qt tells the accessibility bus of the one as a child added to the bar and of the
        // other as a child removed. (Its signals for QAccessible::ObjectReorder are
        // malformed in Qt 6.4.)
        switch (change.kind) {
        // Created before shown, so the bar has its new child before the child appears; Alert only
        // for a change marked as one.
        case PartChange::Kind::CameOnShow:
            send(part, QAccessible::ObjectCreated);
            send(part, QAccessible::ObjectShow);
            if (change.alert) {
                send(part, QAccessible::Alert);
            }
            break;
        // The reverse order of coming on show: hidden first, then removed.
        case PartChange::Kind::LeftShow:
            send(part, QAccessible::ObjectHide);
            send(part, QAccessible::ObjectDestroyed);
            break;
        case PartChange::Kind::Renamed:
            send(part, QAccessible::NameChanged);
            break;
        }
    }
}

} // namespace ticker
