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
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_settings_dialog.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sound_library.h"
#include "platform/win32/win32_tcp_socket.h"
#include "platform/win32/win32_text_measurer.h"
#include "platform/win32/win32_timers.h"
#include "ticker_config.h"

#include <objbase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ticker {

namespace {

/// The application services with the screen in the program's pixels. The program is aware
/// of the system's resolution: the system gives the work area and the screen in the screen's
/// own pixels, and the program, the bar and the dialog count in logical pixels of 96 dots per
/// inch (15 twips each), which the views turn into the screen's pixels by the display's scale.
class LogicalPixelAppServices final : public AppServices {
  public:
    LogicalPixelAppServices(AppServices& services, double scale)
        : system_(services), scale_(scale) {}

    bool previousInstance() override { return system_.previousInstance(); }
    std::string programFolder() override { return system_.programFolder(); }
    std::string exeName() override { return system_.exeName(); }
    std::string exePath() override { return system_.exePath(); }
    bool setCurrentDirectory(const std::string& folder) override {
        return system_.setCurrentDirectory(folder);
    }
    std::vector<std::uint8_t> loadResource(const std::string& name,
                                           const std::string& type) override {
        return system_.loadResource(name, type);
    }
    std::optional<PixelRect> workArea() override {
        std::optional<PixelRect> area = system_.workArea();
        if (area && scale_ != 1.0) {
            *area = PixelRect{logical(area->left), logical(area->top), logical(area->right),
                              logical(area->bottom)};
        }
        return area;
    }
    double screenWidthTwips() override { return system_.screenWidthTwips() / scale_; }
    double screenHeightTwips() override { return system_.screenHeightTwips() / scale_; }
    void processEvents() override { system_.processEvents(); }
    [[noreturn]] void endProcess() override {
        system_.endProcess();
        std::abort(); // not reached: the process has ended
    }

  private:
    std::int32_t logical(std::int32_t pixels) const {
        return static_cast<std::int32_t>(std::lround(pixels / scale_));
    }

    AppServices& system_;
    double scale_;
};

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
    // Screen readers' annotations of the bar go through COM.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    Win32AppServices systemServices;
    LogicalPixelAppServices app(systemServices, displayScale());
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
