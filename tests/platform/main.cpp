#include "platform/qt/qt_http_fetch.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

/// `--fetch-and-tell-tls URL`: fetches URL and says whether it went through and whether
/// Qt's TLS back-end was loaded by then.
int fetchAndTellTls(const char* url) {
    const ticker::FetchResult result = ticker::QtHttpFetch().fetch(url);
    QFile maps(QStringLiteral("/proc/self/maps"));
    const bool tls = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/plugins/tls/");
    std::cout << (result.ok ? "ok" : "failed") << "; "
              << (tls ? "TLS back-end loaded" : "no TLS back-end") << std::endl;
    return 0;
}

} // namespace

// The socket and download tests need a Qt event loop, so the application object lives for
// the whole run. No display is involved. The same executable doubles as the helper process
// of the tests that need a fresh one.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--fetch-and-tell-tls") == 0) {
        return fetchAndTellTls(argv[2]);
    }
    return RUN_ALL_TESTS();
}
