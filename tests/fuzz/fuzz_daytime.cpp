// Any bytes as a Daytime reply: a reply that converts gives a date-time from 1930 to
// 2029 that reads back the same when written in the fixed-column line.
#include "schedule/daytime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const auto time = ticker::ParseDaytimeReply(reply);
    if (!time) {
        return 0;
    }
    const double first = *ticker::makeDateTime(1930, 1, 1, 0, 0, 0);
    const double last = *ticker::makeDateTime(2029, 12, 31, 23, 59, 59);
    if (!(*time >= first && *time <= last)) {
        std::abort();
    }
    // The same fields in a clean line give the same value.
    std::string clean = "\n00000 " + reply.substr(7, 17);
    const auto again = ticker::ParseDaytimeReply(clean);
    if (!again || *again != *time) {
        std::abort();
    }
    return 0;
}
