#pragma once

#include <istream>
#include <string>
#include <vector>

namespace ticker {

/// One story of the feed as the store keeps it.
struct FeedItem {
    std::string title;
    std::string link;
    std::string description;
    bool operator==(const FeedItem&) const = default;
};

inline constexpr std::size_t kMaxFeedItems = 9;

/// Takes up to nine items out of the feed copy, read line by line. An item is a
/// line holding "<item>" followed by its title, link and description lines; from
/// each of these the text after its opening tag is taken, less the length of its
/// closing tag at the end of the line. The title is kept as found, the link has
/// "&#038;" turned into "&&", the description is cleaned (`cleanDescription`).
///
/// An item whose three lines are not all there, or whose line is too short for
/// its closing tag, is not taken, and nothing after it is read. Reading stops after
/// the ninth item.
std::vector<FeedItem> extractItems(std::istream& feed);

/// The description with the feed's few pieces of mark-up and character
/// references replaced, row by row of one table, each row scanning once.
std::string cleanDescription(const std::string& description);

} // namespace ticker
