// The ticker's entry point: the Qt platform builds the window and runs the event loop.
#include "platform/qt/qt_application.h"

int main(int argc, char** argv) {
    return ticker::runTickerApplication(argc, argv);
}
