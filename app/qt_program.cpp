#include "app/qt_program.h"

#include "app/frm_main.h"
#include "app/program_config.h"
#include "app/window_system.h"
#include "platform/platform.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_app_services.h"
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_http_fetch.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_settings_dialog.h"
#include "platform/qt/qt_shutdown_requests.h"
#include "platform/qt/qt_tcp_socket.h"
#include "platform/qt/qt_text_measurer.h"
#include "platform/qt/qt_timers.h"
#include "platform/qt/sdl_sound_library.h"
#include "platform/qt/xdg_logon_registry.h"
#include "platform/qt/xdg_shell.h"
#include "platform/startup_marks.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace ticker {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

/// The command line Qt is given: the program's own, with the window system chosen for the
/// session (`chooseQtPlatform`) put first, so that a `-platform` the user gives still wins.
/// The choice goes by the command line rather than the environment, which the browser the
/// ticker starts inherits.
class QtCommandLine {
  public:
    QtCommandLine(int argc, char** argv, const std::string& platform) : platform_(platform) {
        arguments_.push_back(argv[0]);
        if (!platform_.empty()) {
            arguments_.push_back(platformOption_.data());
            arguments_.push_back(platform_.data());
        }
        for (int i = 1; i < argc; ++i) {
            arguments_.push_back(argv[i]);
        }
        count_ = static_cast<int>(arguments_.size());
        arguments_.push_back(nullptr);
    }
    QtCommandLine(const QtCommandLine&) = delete;
    QtCommandLine& operator=(const QtCommandLine&) = delete;

    int& count() { return count_; }
    char** arguments() { return arguments_.data(); }

  private:
    std::string platformOption_ = "-platform";
    std::string platform_;
    std::vector<char*> arguments_;
    int count_ = 0;
};

} // namespace

int runTickerApplication(int argc, char** argv, const TickerConfig& config) {
    if (std::getenv(kStartupMarksVariable) != nullptr) {
        setStartupMarksOutput(stderr);
    }
    markStartup("main");
    // Fonts and the sound output are needed once the window is there: their configuration
    // is read and their libraries are loaded meanwhile.
    FontConfigurationReading fontConfiguration;
    std::setlocale(LC_ALL, "");
    QtCommandLine commandLine(
        argc, argv,
        chooseQtPlatform({environmentValue("XDG_SESSION_TYPE"), environmentValue("WAYLAND_DISPLAY"),
                          environmentValue("DISPLAY"), environmentValue("QT_QPA_PLATFORM")}));
    QApplication application(commandLine.count(), commandLine.arguments());
    markStartup("application");
    if (cannotDockOn(QGuiApplication::platformName().toStdString())) {
        std::cerr << kCannotDockMessage << std::endl;
    }
    // Qt sets the whole locale from the environment again. Numbers that the libraries
    // under Qt print or read keep a point whatever the user's language (the program's own
    // numbers need no locale).
    std::setlocale(LC_NUMERIC, "C");
    const SdlLoading soundLibraries;
    application.setQuitOnLastWindowClosed(false);
    fontConfiguration.wait();
    installFontSubstitutions();
    markStartup("fonts");

    QtAppServices app;
    QtTimerFactory timers;
    QtTcpSocket socket;
    QtHttpFetch http;
    SdlSoundLibrary sound;
    QtMessageBox messages;
    QtTextMeasurer text;
    XdgLogonRegistry registry;
    XdgShell shell;
    QtBarWindow bar;
    QtSettingsDialogFactory dialogs(bar);
    Platform platform{app,  timers,   socket, http, sound,  messages,
                      text, registry, shell,  bar,  dialogs};

    markStartup("services");

    FrmMain form(platform, config);
    bar.attach(form.model(), form);
    const QtShutdownRequests shutdownRequests([&form] { form.systemClose(); });
    form.Form_Load();
    return QApplication::exec();
}

} // namespace ticker
