#pragma once

#include "window/bar_accessibility.h"
#include "window/bar_model.h"

#include <QAccessibleWidget>

#include <array>

namespace ticker {

class QtBarWindow;

/// The bar window's accessible interface: a top-level window named after the program, its
/// description the headline and the description on show (`storyText`), with a child for each
/// part on show (window/bar_accessibility.h), in its role and under its name. The children live as
/// long as this interface; Qt's accessibility cache owns both.
class QtBarAccessible : public QAccessibleWidget {
  public:
    explicit QtBarAccessible(QtBarWindow& bar);
    ~QtBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    /// The part on show at the screen point (x, y), or none.
    QAccessibleInterface* childAt(int x, int y) const override;

    /// The interface of `part`, on show or not.
    QAccessibleInterface* part(BarPart part) const;

  private:
    QtBarWindow& bar_;
    std::array<QAccessible::Id, kBarPartCount> parts_{};
};

/// Gives every `QtBarWindow` a `QtBarAccessible`; installs Qt's factory once per process.
void installBarAccessibility();

/// Tells assistive technology what changed on the bar (`PartWatch`): a part that comes on
/// show (QAccessible::ObjectCreated for the bar's new child, ObjectShow; the banner also Alert),
/// one that leaves (ObjectHide, ObjectDestroyed for the child gone), and a new name of a part on
/// show (NameChanged). The parts' interfaces themselves stay; they come back when their
/// elements do.
class BarAccessibilityEvents {
  public:
    /// Compares the bar's model with what the last call saw and sends the events. The first
    /// call only looks: nothing was announced before it; nor is anything while no assistive
    /// technology listens (QAccessible::isActive()).
    void update(QtBarWindow& bar);

  private:
    PartWatch watch_;
};

} // namespace ticker
