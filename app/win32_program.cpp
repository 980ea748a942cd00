// The ticker on Windows: the composition root of the Win32 platform and the program's entry
// point. It builds the services, the bar and the settings dialog's factory, hands them to the
// program, starts it up and runs the thread's message loop, with the addresses this build was
// configured with.
#include "app/frm_main.h"
#include "app/program_config.h"
#include "platform/platform.h"
#include "platform/startup_marks.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_app_services.h"
#include "platform/win32/win32_bar_window.h"
#include "platform/win32/win32_http_fetch.h"
#include "platform/win32/win32_logon_registry.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_settings_dialog.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sound_library.h"
#include "platform/win32/win32_tcp_socket.h"
#include "platform/win32/win32_text_measurer.h"
#include "platform/win32/win32_timers.h"
#include "ticker_config.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>

namespace ticker {

namespace {

/// The thread's message loop until WM_QUIT; the open settings dialog gets the keys of a
/// dialog (Tab and Shift+Tab through its controls, Enter for OK, Escape, Alt+O).
int runMessageLoop() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (HWND dialog = Win32SettingsDialogView::openDialog();
            dialog && ::IsDialogMessageW(dialog, &msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int runTickerApplication(const TickerConfig& config) {
    if (std::getenv(kStartupMarksVariable) != nullptr) {
        setStartupMarksOutput(stderr);
    }
    // What screen readers see of the bar and of the dialog are COM objects on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    Win32AppServices app;
    Win32TimerFactory timers;
    Win32TcpSocket socket;
    Win32HttpFetch http;
    Win32SoundLibrary sound;
    Win32MessageBox messages;
    Win32TextMeasurer text;
    Win32LogonRegistry registry;
    Win32Shell shell;
    Win32BarWindow bar;
    Win32SettingsDialogFactory dialogs(bar.hwnd());
    Platform platform{app,  timers,   socket, http, sound,  messages,
                      text, registry, shell,  bar,  dialogs};

    FrmMain form(platform, config);
    bar.attach(form.model(), form);
    form.Form_Load();
    const int status = runMessageLoop();
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return status;
}

} // namespace ticker

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    return ticker::runTickerApplication(ticker::TickerConfig{
        TICKER_NEWS_URL, TICKER_HOME_URL, TICKER_CREDIT_URL, TICKER_TIME_HOST, TICKER_TIME_PORT});
}
