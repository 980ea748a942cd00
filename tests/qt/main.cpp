// The platform tests run on Qt's offscreen display, with no X server. The same
// executable doubles as the helper process of the single-instance tests.
#include "platform/qt/qt_app_services.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

/// `--hold-lock FOLDER`: claims the program's lock in FOLDER, says "locked" or
/// "refused" and waits for its standard input to close (or to be killed).
int holdLock(const char* folder) {
    ticker::QtAppServices services(folder);
    const bool previous = services.previousInstance();
    std::cout << (previous ? "refused" : "locked") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

/// `--end-process`: writes to the buffered streams and ends the process.
int endProcess() {
    ticker::QtAppServices services("/tmp");
    std::fputs("c-stream ", stdout);
    std::cout << "c++-stream";
    services.endProcess();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        return holdLock(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--end-process") == 0) {
        return endProcess();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
