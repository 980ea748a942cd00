/*
 * Shows a modal message box. `messageBoxCall` turns the program's text, title and style into
 * MessageBoxW's wide strings and flags; `show` finds the owning window, if there is one, and runs
 * the box while holding the handler gate.
 */
#include "platform/win32/win32_message_box.h"

#include "platform/handler_gate.h"
#include "platform/product.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_handle.h"
#include "platform/window.h"

namespace ticker {

MessageBoxCall messageBoxCall(const std::string& text, const std::string& title, std::int32_t style,
                              bool owned) {
    MessageBoxCall call;
    call.text = wideCodePageText(text);
    call.title = wideCodePageText(title.empty() ? std::string(kAppTitle) : title);
    // Only the icon bits of `style` are kept, so button bits are dropped: style 36 (32 | 4) gives
    // MB_OK with the question icon.
    call.flags = MB_OK | (static_cast<UINT>(style) & MB_ICONMASK);
    if (!owned) {
        call.flags |= MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL;
    }
    return call;
}

void Win32MessageBox::show(const std::string& text, const std::string& title, std::int32_t style,
                           WindowBase* parent) {
    HWND owner = nullptr;
    if (auto* handle = dynamic_cast<Win32WindowHandle*>(parent)) {
        owner = handle->hwnd();
    }
    const MessageBoxCall call = messageBoxCall(text, title, style, owner != nullptr);
    // The hold lasts until the box closes, so the timer and socket handlers cannot run from the
    // box's own message loop inside this call.
    const HandlerGate::Hold hold;
    ::MessageBoxW(owner, call.text.c_str(), call.title.c_str(), call.flags);
}

} // namespace ticker
