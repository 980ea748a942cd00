#include "news/text_replace.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace ticker {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

template <typename Find>
std::string replaceWith(std::string_view text, std::string_view from, std::string_view to,
                        Find find) {
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = find(pos); hit != std::string_view::npos; hit = find(pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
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
        const std::size_t length = utf8CharacterLength(rest);
        if (length == 0) {
            // Not UTF-8: only an ASCII letter is put in capitals.
            const char c = rest[0];
            result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            rest.remove_prefix(1);
            continue;
        }
        char32_t code = utf8CodePoint(rest, length);
        if (code <= static_cast<char32_t>(WCHAR_MAX)) {
            code = static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(code)));
        }
        appendUtf8(result, code);
        rest.remove_prefix(length);
    }
    return result;
}

} // namespace ticker
