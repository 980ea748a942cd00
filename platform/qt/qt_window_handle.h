#pragma once

class QWidget;

namespace ticker {

/// Implemented by the program's Qt windows, so that a platform service handed a
/// `WindowBase*` can reach the widget behind it (to parent a message box to it).
class QtWindowHandle {
  public:
    virtual ~QtWindowHandle() = default;
    /// The top-level widget of the window; it lives as long as the window.
    virtual QWidget* widget() = 0;
};

} // namespace ticker
