#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace ticker {

/// The stories of the feed, slot 0 being the top story. A download writes slots
/// 0 to n-1 and never empties one; the end of the list is the first slot, from 0,
/// whose title is empty. Every access checks its slot (`std::out_of_range`).
struct HeadlineStore {
    static constexpr std::size_t kSlots = 201;
    std::array<std::string, kSlots> NewsTitles;
    std::array<std::string, kSlots> NewsDescriptions;
    std::array<std::string, kSlots> NewsLinks;

    /// The first slot whose title is empty.
    std::size_t endOfList() const {
        std::size_t i = 0;
        while (i < kSlots && !NewsTitles.at(i).empty()) {
            ++i;
        }
        return i;
    }
};

} // namespace ticker
