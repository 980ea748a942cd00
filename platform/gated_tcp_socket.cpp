/*
 * Buffers received bytes and announces them to the data-arrival handler while the handler gate is
 * open. When the gate is shut, the announcement is kept and made once through retryKeptCall after
 * the gate reopens.
 */
#include "platform/gated_tcp_socket.h"

#include <limits>
#include <utility>

namespace ticker {

GatedTcpSocket::GatedTcpSocket(RunSoon runSoon) : GatedCaller(std::move(runSoon)) {}

std::string GatedTcpSocket::getData() {
    // Drains the system first so everything received is returned, and clears the flag so a retry
    // still waiting stays silent.
    takeArrivedData();
    // Data taken here raises no event of its own.
    unannounced_ = false;
    return std::exchange(received_, std::string());
}

void GatedTcpSocket::dataArrived() {
    takeArrivedData();
    if (unannounced_ && mayCall()) {
        announceArrivedData();
    }
}

void GatedTcpSocket::keepReceived(const char* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    received_.append(bytes, size);
    unannounced_ = true;
}

void GatedTcpSocket::forgetReceived() {
    received_.clear();
    unannounced_ = false;
    dropKeptCall();
}

void GatedTcpSocket::retryKeptCall() {
    if (mayCall()) {
        announceArrivedData();
    }
}

void GatedTcpSocket::announceArrivedData() {
    // A retry after the gate opens first picks up bytes that arrived in the meantime, so one event
    // covers all of them.
    takeArrivedData();
    // Data that `getData` took already raises no second event.
    if (!unannounced_ || !dataArrival_) {
        return;
    }
    unannounced_ = false;
    const std::size_t waiting = received_.size();
    // The total is capped at the largest int32 so a huge buffer cannot wrap to a negative count.
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    runGated(dataArrival_, static_cast<std::int32_t>(waiting < limit ? waiting : limit));
}

} // namespace ticker
