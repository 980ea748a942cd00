// The ticker's entry point: the Qt platform builds the window and runs the event loop
// with the addresses this build was configured with.
#include "app/program_config.h"
#include "app/qt_program.h"
#include "ticker_config.h"

int main(int argc, char** argv) {
    return ticker::runTickerApplication(argc, argv,
                                        ticker::TickerConfig{TICKER_NEWS_URL, TICKER_HOME_URL,
                                                             TICKER_CREDIT_URL, TICKER_TIME_HOST,
                                                             TICKER_TIME_PORT});
}
