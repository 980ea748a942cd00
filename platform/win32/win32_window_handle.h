#pragma once

#include "platform/win32/win32_api.h"

namespace ticker {

/// Implemented by the program's Win32 windows (the bar, the settings dialog), so that a
/// platform service handed a `WindowBase*` can reach the window behind it: a message box
/// is owned by it, and the window is disabled while the box is open.
class Win32WindowHandle {
  public:
    virtual ~Win32WindowHandle() = default;
    /// The top-level window; valid as long as the object lives (null before it is made).
    virtual HWND hwnd() const = 0;
};

} // namespace ticker
