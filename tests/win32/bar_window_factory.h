#pragma once

// What the Win32 bar's own tests share with its side of the bar window's contract.

#include "platform/win32/win32_api.h"
#include "tests/contract/bar_window_contract.h"

namespace ticker::test {

/// The pixels of `bitmap`, top row first; an empty picture for none.
BarPicture bitmapPicture(HBITMAP bitmap);

/// What `hwnd` shows on screen now, in the screen's pixels: its client area copied from its
/// device context.
BarPicture windowPicture(HWND hwnd);

} // namespace ticker::test
