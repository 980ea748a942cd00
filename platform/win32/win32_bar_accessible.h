#pragma once

#include "platform/handler_gate.h"
#include "platform/win32/win32_api.h"
#include "window/bar_accessibility.h"
#include "window/bar_model.h"

#include <optional>
#include <string>

namespace ticker {

/// What the bar's object for screen readers needs of the bar window.
class AccessibleBar {
  public:
    virtual ~AccessibleBar() = default;

    virtual HWND hwnd() const = 0;
    /// The model the window paints; null before it has one.
    virtual const BarModel* barModel() const = 0;
    /// Where `e` lies on the screen, in its pixels.
    virtual RECT screenRectOf(const Element& e) const = 0;
    /// The bar's point (logical pixels) at `screen`, a point of the screen.
    virtual BarPoint barPointAt(POINT screen) const = 0;
    /// Clicks `id` now as the mouse would: a left press and release at its centre
    /// (`pressPoint`), reported to the program; nothing when it is no longer on show there.
    virtual void clickElement(ElementId id) = 0;
    /// Whether the bar is being dragged: presses wait until the drag ends.
    virtual bool dragging() const = 0;
};

/// The child id under which screen readers know `part` (its place in reading order, from 1):
/// the same whether the part is on show or not, so that an event names it for good.
LONG accessibleChildId(BarPart part);

/// The bar as screen readers see it through Microsoft Active Accessibility (and through UI
/// Automation, which reads that): the bar window's client area, named after the program, its
/// value the headline and the description on show (`storyText`), with a child for each part
/// on show (window/bar_accessibility.h): the four window buttons and the settings logo as push
/// buttons, the name plate, the headline and the description as links, the breaking-news
/// banner as an alert; each with its name, its tool-tip as its description when that says more,
/// its place on the screen and a default action ("Press", "Jump") that clicks it.
///
/// A default action is given as a click from the event loop soon after the request, never
/// inside it, and waits while the handler gate is closed or the bar is being dragged
/// (`ElementPresses`). Screen readers are told of changes by WinEvents on the client area:
/// EVENT_OBJECT_SHOW and EVENT_OBJECT_HIDE for a part that comes or goes (and one
/// EVENT_OBJECT_REORDER for the client), EVENT_OBJECT_NAMECHANGE for a new name,
/// EVENT_OBJECT_VALUECHANGE for a new story, and EVENT_SYSTEM_ALERT for the banner as it
/// appears.
///
/// The accessible object lives as long as its clients hold it; once this is gone it answers
/// every call as an object whose server has gone. User-interface thread, with COM started
/// in a single-threaded apartment.
class Win32BarAccessible {
  public:
    explicit Win32BarAccessible(AccessibleBar& bar);
    ~Win32BarAccessible();
    Win32BarAccessible(const Win32BarAccessible&) = delete;
    Win32BarAccessible& operator=(const Win32BarAccessible&) = delete;

    /// The bar window's answer to WM_GETOBJECT: the accessible object for OBJID_CLIENT; nothing
    /// for the other objects, which the system's default window procedure answers.
    std::optional<LRESULT> answerGetObject(WPARAM wParam, LPARAM lParam);

    /// Compares the model with what screen readers were last told and tells them what changed.
    /// The first call only looks: nothing was told before it.
    void modelChanged();

    /// Gives the presses that waited for a drag to end.
    void dragEnded() { presses_.resume(); }

  private:
    class Object;

    AccessibleBar& bar_;
    ElementPresses presses_;
    /// Held by this and by the clients; told when this goes.
    Object* object_;
    PartWatch watch_;
    std::string storyText_;
};

} // namespace ticker
