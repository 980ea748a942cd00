#pragma once

#include "platform/message_box.h"
#include "platform/win32/win32_api.h"

#include <string>

namespace ticker {

/// What a message box is shown with, in the system's terms.
struct MessageBoxCall {
    std::wstring text;  ///< from the system code page; CR LF kept, as MessageBoxW breaks there
    std::wstring title; ///< the program's title when none was given
    UINT flags = 0;
};

/// The MessageBoxW call for a box of `style` (the Windows style numbers: 0 OK only; 16, 32,
/// 48 and 64 the stop, question, exclamation and information icons; every box has the OK
/// button only), owned by a window or by none. A box without an owner stays on top of the
/// bar and comes to the front (MB_TOPMOST, MB_SETFOREGROUND) and holds every window of the
/// thread while it is open (MB_TASKMODAL), as a box with an owner holds its owner.
MessageBoxCall messageBoxCall(const std::string& text, const std::string& title, std::int32_t style,
                              bool owned);

/// Modal message boxes (MessageBoxW). `parent` is the owner when it is a window of this
/// platform (`Win32WindowHandle`). While one is open the program's timer and socket handlers
/// wait (`HandlerGate`); the box's own loop keeps the windows painted.
class Win32MessageBox : public MessageBox {
  public:
    void show(const std::string& text, const std::string& title, std::int32_t style,
              WindowBase* parent) override;
};

} // namespace ticker
