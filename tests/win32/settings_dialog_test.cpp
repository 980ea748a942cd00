#include "platform/win32/win32_settings_dialog.h"

#include "platform/product.h"
#include "settings/frm_settings.h"
#include "settings/settings_dialog_model.h"
#include "tests/support/recording_events.h"
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ticker {
namespace {

using namespace dialog_control;

using RecordingEvents = test::RecordingDialogEvents;

/// The dialog's model as the load steps leave it, with "6" and "12" in the boxes.
SettingsDialogModel loadedModel() {
    SettingsDialogModel model;
    model.background = kBarColour;
    for (DialogControl& c : model.controls) {
        if (c.kind == DialogControlKind::CheckBox) {
            c.back = kBarColour;
            c.checked = true;
            c.text = "Y";
        }
    }
    model.controls[AltHeadlinesBox].text = "6";
    model.controls[TopStoryHoldBox].text = "12";
    return model;
}

/// Runs this thread's messages as the program's message loop does, until none waits: the
/// open settings dialog gets the keys of a dialog first (IsDialogMessageW).
void runMessagesAsTheProgram() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (HWND dialog = Win32SettingsDialogView::openDialog();
            dialog && ::IsDialogMessageW(dialog, &msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

/// A key pressed and released on the control that has the focus, with `modifiers` (virtual-key
/// codes) held: the messages the system's input brings, run through the program's loop.
void pressKey(UINT key, const std::vector<UINT>& modifiers = {}) {
    BYTE state[256] = {};
    for (const UINT modifier : modifiers) {
        state[modifier] = 0x80;
    }
    ::SetKeyboardState(state);
    HWND focus = ::GetFocus();
    const auto scan = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    ::PostMessageW(focus, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageW(focus, WM_KEYUP, key, 1 | (scan << 16) | (LPARAM{3} << 30));
    runMessagesAsTheProgram();
    BYTE released[256] = {};
    ::SetKeyboardState(released);
}

/// Puts `text` on the clipboard, owned by `owner` (a clipboard without an owner takes no data).
void setClipboardText(HWND owner, const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

std::wstring clipboardText() {
    std::wstring text;
    if (::OpenClipboard(nullptr)) {
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(::GlobalLock(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
    }
    return text;
}

std::wstring windowText(HWND window) {
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    return text;
}

class Win32DialogKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        view.show();
        runMessagesAsTheProgram();
    }

    /// Puts the focus on control `index`, its text all selected, and forgets what was
    /// reported so far.
    void focusOn(std::size_t index) {
        ::SetFocus(view.control(index));
        ::SendMessageW(view.control(index), EM_SETSEL, 0, -1);
        runMessagesAsTheProgram();
        events.calls.clear();
    }

    SettingsDialogModel model = loadedModel();
    RecordingEvents events;
    Win32SettingsDialogView view{model, events, nullptr};
};

TEST_F(Win32DialogKeys, InATimeBoxEnterEscapeAndTheClipboardKeysAreCharactersTheFilterDiscards) {
    struct Case {
        const char* name;
        UINT key;
        std::vector<UINT> modifiers;
        const wchar_t* clipboard; // the clipboard's text before the key
        std::vector<std::string> reported;
        const wchar_t* box; // the box's text after the key
        const wchar_t* clipboardAfter;
    };
    // The box holds "6", all selected.
    const Case cases[] = {
        {"Enter", VK_RETURN, {}, L"7", {"key 3 13"}, L"6", L"7"},
        {"Ctrl+Enter", VK_RETURN, {VK_CONTROL}, L"7", {"key 3 10"}, L"6", L"7"},
        {"Escape", VK_ESCAPE, {}, L"7", {"key 3 27"}, L"6", L"7"},
        {"Ctrl+C", 'C', {VK_CONTROL}, L"7", {"key 3 3"}, L"6", L"7"},
        {"Ctrl+X", 'X', {VK_CONTROL}, L"7", {"key 3 24"}, L"6", L"7"},
        {"Ctrl+V", 'V', {VK_CONTROL}, L"7", {"key 3 22"}, L"6", L"7"},
        // Keys that type no character are the box's editing keys, as on Linux: a paste
        // passes the paste check, copying and cutting work.
        {"Shift+Insert, not a time", VK_INSERT, {VK_SHIFT}, L"x7", {"paste 3 x7"}, L"6", L"x7"},
        {"Shift+Insert, a time",
         VK_INSERT,
         {VK_SHIFT},
         L"7",
         {"paste 3 7", "edit 3 [7]"},
         L"7",
         L"7"},
        {"Ctrl+Insert", VK_INSERT, {VK_CONTROL}, L"7", {}, L"6", L"6"},
        {"Shift+Delete", VK_DELETE, {VK_SHIFT}, L"7", {"edit 3 []"}, L"", L"6"},
        {"a digit", '4', {}, L"7", {"key 3 52", "edit 3 [4]"}, L"4", L"7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetWindowTextW(view.control(AltHeadlinesBox), L"6");
        setClipboardText(view.hwnd(), c.clipboard);
        focusOn(AltHeadlinesBox);
        pressKey(c.key, c.modifiers);
        EXPECT_EQ(events.calls, c.reported);
        EXPECT_EQ(windowText(view.control(AltHeadlinesBox)), c.box);
        EXPECT_EQ(clipboardText(), c.clipboardAfter);
        EXPECT_TRUE(::IsWindowVisible(view.hwnd())) << "the dialog stays open";
        EXPECT_EQ(Win32SettingsDialogView::openDialog(), view.hwnd());
    }
}

TEST_F(Win32DialogKeys, OnACheckBoxTheDialogsKeysStay) {
    focusOn(StartupCheckBox);
    pressKey(VK_SPACE);
    EXPECT_EQ(events.calls, std::vector<std::string>{"check 1"});

    focusOn(StartupCheckBox);
    pressKey('C', {VK_CONTROL});
    EXPECT_EQ(events.calls, std::vector<std::string>{});

    focusOn(StartupCheckBox);
    pressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), view.control(AltHeadlinesBox)) << "Tab goes on in tab order";
    pressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), view.control(TopStoryHoldBox));

    focusOn(StartupCheckBox);
    pressKey(VK_RETURN);
    EXPECT_EQ(events.calls, std::vector<std::string>{"button 12"}) << "Enter presses OK";

    focusOn(StartupCheckBox);
    pressKey(VK_ESCAPE);
    EXPECT_EQ(events.calls, std::vector<std::string>{"closed"}) << "Escape closes the dialog";
    EXPECT_FALSE(::IsWindowVisible(view.hwnd()));
}

} // namespace
} // namespace ticker
