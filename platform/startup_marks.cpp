#include "platform/startup_marks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>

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

/// The processor time the calling thread has used so far, in nanoseconds: the start-up's own
/// work, without what helper threads do meanwhile. Where threads are not timed, the process's.
long long processorNanoseconds() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) {
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }
#endif
    return static_cast<long long>(std::clock()) * (1000000000LL / CLOCKS_PER_SEC);
}

std::FILE* marksOutput = nullptr;

} // namespace

void setStartupMarksOutput(std::FILE* output) {
    marksOutput = output;
}

void markStartup(const char* step) {
    if (marksOutput == nullptr) {
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(marksOutput, "startup-mark %s %lld %lld %ld\n", step,
                 static_cast<long long>(std::chrono::nanoseconds(now).count()),
                 processorNanoseconds(), peakKib());
    std::fflush(marksOutput);
}

} // namespace ticker
