#include <QCoreApplication>

#include <gtest/gtest.h>

// The socket tests need a Qt event loop, so the application object lives for the whole
// run. No display is involved.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
