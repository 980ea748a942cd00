// The start-up of the Win32 platform's tests: what the program's own start-up gives the
// services (the character type, COM on the user-interface thread, the services' message
// window on this thread), then the tests. The same executable doubles as the helper process
// of the tests that need one: a child task (tests/support/child_task.h) or `--end-process`.
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_app_services.h"
#include "platform/win32/win32_message_window.h"
#include "tests/support/child_task.h"

#include <objbase.h>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    if (const auto exitCode = ticker::test::runChildTaskIfAsked(argc, argv)) {
        return *exitCode;
    }
    if (argc == 2 && std::strcmp(argv[1], "--end-process") == 0) {
        return endProcess();
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ticker::Win32MessageWindow::instance();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
