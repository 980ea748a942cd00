#pragma once

namespace ticker {

class AppServices;
class BarWindow;
class HttpFetch;
class LogonRegistry;
class MessageBox;
class SettingsDialogFactory;
class Shell;
class SoundLibrary;
class TcpSocket;
class TextMeasurer;
class TimerFactory;

/// The platform services the program runs on, handed to it at start.
struct Platform {
    AppServices& app;
    TimerFactory& timers;
    TcpSocket& socket;
    HttpFetch& http;
    SoundLibrary& sound;
    MessageBox& messages;
    TextMeasurer& text;
    LogonRegistry& registry;
    Shell& shell;
    BarWindow& bar;
    SettingsDialogFactory& dialogs;
};

} // namespace ticker
