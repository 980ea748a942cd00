/*
 * Provides a single-pass find-and-replace, exact or ignoring ASCII case, built on one loop that
 * takes the search as a function, and capitalisation that walks UTF-8 text one character at a time
 * through the case table.
 */
#include "news/text_replace.h"

#include "news/case_table.h"
#include "platform/utf8.h"

#include <algorithm>

namespace ticker {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

template <typename Find>
std::string replaceWith(std::string_view text, std::string_view from, std::string_view to,
                        Find find) {
    // An empty pattern would match at pos forever, so the text is returned unchanged.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = find(pos); hit != std::string_view::npos; hit = find(pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Resuming after the match keeps matches apart and never rescans inserted text: in "&&&",
        // "&&" to "&" matches at 0, resumes at 2, and gives "&&".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return replaceWith(text, from, to, [&](std::size_t pos) { return text.find(from, pos); });
}

std::string replaceAllIgnoringCase(std::string_view text, std::string_view from,
                                   std::string_view to) {
    return replaceWith(text, from, to, [&](std::size_t pos) -> std::size_t {
        const auto it =
            std::search(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), from.begin(),
                        from.end(), [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        return it == text.end() ? std::string_view::npos
                                : static_cast<std::size_t>(it - text.begin());
    });
}

std::string toCapitals(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::string_view rest = text;
    while (!rest.empty()) {
        const char c = rest[0];
        const std::size_t length = utf8CharacterLength(rest);
        if (length <= 1) {
            // ASCII, or a byte that is not part of a UTF-8 character: only a letter changes.
            result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            rest.remove_prefix(1);
            continue;
        }
        // One code point may capitalise into several, as in the header's "STRASSE", so every one
        // of them is appended.
        const case_table::CapitalForm capital = case_table::capitalOf(utf8CodePoint(rest, length));
        for (std::size_t i = 0; i < capital.length; ++i) {
            appendUtf8(result, capital.codes[i]);
        }
        rest.remove_prefix(length);
    }
    return result;
}

} // namespace ticker
