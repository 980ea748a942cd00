#include "platform/startup_marks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ticker {

namespace {

/// The peak resident memory so far (VmHWM), in KiB; 0 where the system does not tell.
long peakKib() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return 0;
    }
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace

void markStartup(const char* step) {
    static const bool marking = std::getenv("TICKER_STARTUP_MARKS") != nullptr;
    if (!marking) {
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "startup-mark %s %lld %ld\n", step,
                 static_cast<long long>(std::chrono::nanoseconds(now).count()), peakKib());
}

} // namespace ticker
