#pragma once

#include "platform/settings_dialog.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_window_handle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ticker {

class SettingsDialogModel;

/// The character code that the settings dialog's key filter (`SettingsDialogEvents::keyPress`)
/// gets for a typed character: ASCII as it is, any other character as its byte in the system's
/// code page, '?' for one the code page cannot hold in one byte.
std::int16_t characterCodeOf(wchar_t character);

/// The settings dialog on screen: a top-level window with a fixed border and a close box
/// only, showing the dialog's model as native controls and reporting what the user does with
/// them. The model is the truth: a check box shows the model's state and changes only through
/// `modelChanged`; every character typed into a text box passes the program's key filter
/// first (`keyPress`), and every paste its paste check (`acceptPaste`). In a text box Enter
/// and Escape are typed characters as well (13, 27), never the dialog's OK and close keys.
///
/// The view owns its window; destroying the view destroys the window. The program may destroy
/// the view inside one of the window's own handlers (OK, the close box): the window reports
/// last, and touches nothing of its own after the report.
class Win32SettingsDialogView final : public SettingsDialogView, public Win32WindowHandle {
  public:
    /// A hidden window showing `model`, reporting to `events`; both outlive the view. `bar` is
    /// the ticker's window, whose icon the dialog takes and on whose screen it is centred.
    Win32SettingsDialogView(const SettingsDialogModel& model, SettingsDialogEvents& events,
                            HWND bar);
    ~Win32SettingsDialogView() override;
    Win32SettingsDialogView(const Win32SettingsDialogView&) = delete;
    Win32SettingsDialogView& operator=(const Win32SettingsDialogView&) = delete;

    void setTopMost(bool on) override;
    /// Shows the window centred on the bar's screen and puts the focus on the control first
    /// in tab order.
    void show() override;
    void bringToFront() override;
    void copyIconFromBar() override;
    void modelChanged() override;
    /// Hides the window without reporting `closedByUser`.
    void close() override;

    HWND hwnd() const override { return hwnd_; }
    /// The window of the model's control `index`.
    HWND control(std::size_t index) const { return controls_.at(index); }

    /// The open settings dialog's window, for the message loop to give it the keys of a
    /// dialog (Tab, Enter, Escape, Alt+O); null when none is open.
    static HWND openDialog();

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK textBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR view);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT textBoxMessage(HWND box, std::size_t index, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void refresh();
    void refreshTabOrder();
    std::wstring rowLabelText(std::size_t index) const;
    HWND firstInTabOrder() const;
    std::size_t indexOf(HWND control) const;

    const SettingsDialogModel* model_;
    SettingsDialogEvents* events_;
    HWND bar_;
    HWND hwnd_ = nullptr;
    double scale_ = 1.0;
    std::array<HWND, 14> controls_{};
    /// Set while the view itself changes a text box, whose change is then not the user's.
    bool updating_ = false;
};

/// Makes `Win32SettingsDialogView`s that take their icon from the ticker's window.
class Win32SettingsDialogFactory final : public SettingsDialogFactory {
  public:
    explicit Win32SettingsDialogFactory(HWND bar) : bar_(bar) {}
    std::unique_ptr<SettingsDialogView> createSettingsDialog(const SettingsDialogModel& model,
                                                             SettingsDialogEvents& events) override;

  private:
    HWND bar_;
};

} // namespace ticker
