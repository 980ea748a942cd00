#include "news/feed_extraction.h"

#include "news/text_replace.h"

#include <optional>
#include <string_view>

namespace ticker {

namespace {

struct Replacement {
    std::string_view from;
    std::string_view to;
};

/// Walked in this order; each row works on the result of the row before.
constexpr Replacement kDescriptionCleaning[] = {
    {"<![CDATA[", ""},
    {"]]>", ""},
    {"<strong>", ""},
    {"</strong>", ""},
    {"<span style=\"text-decoration: underline;\">", ""},
    {"</span>", ""},
    {"<em>", ""},
    {"</em>", ""},
    {"<br />", " "},
    {"&#8217;", "'"},
    {"&#38;", "&&"},
    {"&#34;", "\""},
};

/// The tags of the three lines after "<item>", and the length of each closing tag.
struct Field {
    std::string_view openTag;
    std::size_t closingLength;
};
constexpr Field kTitle{"<title>", 8};
constexpr Field kLink{"<link>", 7};
constexpr Field kDescription{"<description>", 14};

/// The next line without its ending (LF, CR LF); nothing at the end of the feed.
std::optional<std::string> nextLine(std::istream& feed) {
    std::string line;
    if (!std::getline(feed, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

/// The text after the line's opening tag (after as many characters as the tag has,
/// when the tag is missing), less the closing length; nothing when the rest is
/// shorter than the closing length.
std::optional<std::string> fieldText(const std::string& line, const Field& field) {
    // Without its tag, the line is read from the tag's length on, counting the
    // missing tag as standing just before the first character.
    const std::size_t tag = line.find(field.openTag);
    const std::size_t start =
        tag == std::string::npos ? field.openTag.size() - 1 : tag + field.openTag.size();
    const std::string_view rest =
        start < line.size() ? std::string_view(line).substr(start) : std::string_view();
    if (rest.size() < field.closingLength) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, rest.size() - field.closingLength));
}

std::optional<std::string> readField(std::istream& feed, const Field& field) {
    const auto line = nextLine(feed);
    if (!line) {
        return std::nullopt;
    }
    return fieldText(*line, field);
}

} // namespace

std::string cleanDescription(const std::string& description) {
    std::string text = description;
    for (const Replacement& row : kDescriptionCleaning) {
        text = replaceAll(text, row.from, row.to);
    }
    return text;
}

std::vector<FeedItem> extractItems(std::istream& feed) {
    std::vector<FeedItem> items;
    while (items.size() < kMaxFeedItems) {
        const auto line = nextLine(feed);
        if (!line) {
            break;
        }
        if (line->find("<item>") == std::string::npos) {
            continue;
        }
        const auto title = readField(feed, kTitle);
        const auto link = title ? readField(feed, kLink) : std::nullopt;
        const auto description = link ? readField(feed, kDescription) : std::nullopt;
        if (!description) {
            break;
        }
        items.push_back(
            {*title, replaceAll(*link, "&#038;", "&&"), cleanDescription(*description)});
    }
    return items;
}

} // namespace ticker
