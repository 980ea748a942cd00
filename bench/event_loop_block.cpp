// How long the event loop stands still while the feed downloads from a server that
// drips its answer: bounded by the fetch's total time-out.
#include "platform/qt/qt_http_fetch.h"
#include "tests/support/local_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    QCoreApplication app(argc, argv);

    ticker::test::LocalHttpServer server;
    server.serve("/news/rss.php",
                 {.body = std::string(4096, 'x'), .dripBytes = 1, .dripPause = 1000ms});

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start(10);

    ticker::QtHttpFetch fetch; // the program's own time-outs
    qint64 fetchMs = 0;
    ticker::FetchResult result;
    QTimer::singleShot(200, &app, [&] {
        QElapsedTimer f;
        f.start();
        result = fetch.fetch(server.url("/news/rss.php"));
        fetchMs = f.elapsed();
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    app.exec();
    std::printf("download from a dripping server: %s after %lld ms (%s); longest event-loop stall "
                "%lld ms; the fetch's total time-out is %lld ms\n",
                result.ok ? "done" : "failed", static_cast<long long>(fetchMs),
                result.ok ? "ok" : result.error.c_str(), static_cast<long long>(longest),
                static_cast<long long>(ticker::QtHttpFetch::kDefaultTotalTimeout.count()));
    return 0;
}
