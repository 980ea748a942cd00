// The start-up of the Win32 platform's tests: what the program's own start-up gives the
// services (the character type, COM on the user-interface thread, the services' message
// window on this thread), then the tests. The same executable doubles as the helper process
// of the tests that need one: a child task (tests/support/child_task.h), `--end-process`, or
// `--desktop-changed` for the Windows end-to-end tests.
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_app_services.h"
#include "platform/win32/win32_message_window.h"
#include "tests/support/child_task.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>

namespace {

/// `--end-process`: writes to the buffered streams and ends the process as the program does.
int endProcess() {
    ticker::Win32AppServices services;
    std::fputs("c-stream ", stdout);
    std::cout << "c++-stream";
    services.endProcess();
}

/// `--desktop-changed display` or `--desktop-changed work-area LEFT TOP RIGHT BOTTOM`: what a
/// desktop does when the screens change (every top-level window is told WM_DISPLAYCHANGE) or
/// when its taskbar takes another place (SPI_SETWORKAREA, and every window told
/// WM_SETTINGCHANGE with it, as SPIF_SENDCHANGE asks and Wine leaves out). Exit code 0 when
/// everything was done, 1 when the system refused.
int desktopChanged(int argc, char** argv) {
    DWORD_PTR answer = 0;
    if (argc == 3 && std::strcmp(argv[2], "display") == 0) {
        HDC screen = ::GetDC(nullptr);
        const int bits = ::GetDeviceCaps(screen, BITSPIXEL);
        ::ReleaseDC(nullptr, screen);
        const LPARAM size =
            MAKELPARAM(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        return ::SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, bits, size, SMTO_ABORTIFHUNG,
                                     5000, &answer)
                   ? 0
                   : 1;
    }
    if (argc == 7 && std::strcmp(argv[2], "work-area") == 0) {
        RECT area{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        const BOOL set = ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, SPIF_SENDCHANGE);
        const LRESULT told = ::SendMessageTimeoutW(
            HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, SMTO_ABORTIFHUNG, 5000, &answer);
        return set && told ? 0 : 1;
    }
    std::fputs("usage: --desktop-changed display | work-area LEFT TOP RIGHT BOTTOM\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (const auto exitCode = ticker::test::runChildTaskIfAsked(argc, argv)) {
        return *exitCode;
    }
    if (argc == 2 && std::strcmp(argv[1], "--end-process") == 0) {
        return endProcess();
    }
    if (argc >= 2 && std::strcmp(argv[1], "--desktop-changed") == 0) {
        return desktopChanged(argc, argv);
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ticker::Win32MessageWindow::instance();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
