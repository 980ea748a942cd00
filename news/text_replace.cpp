#include "news/text_replace.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <vector>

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
    // A NUL inside the text would end the C library's strings early: keep the bytes.
    if (text.find('\0') == std::string::npos) {
        std::mbstate_t in{};
        const char* src = text.c_str();
        const std::size_t wideLength = std::mbsrtowcs(nullptr, &src, 0, &in);
        if (wideLength != static_cast<std::size_t>(-1)) {
            std::vector<wchar_t> wide(wideLength + 1);
            src = text.c_str();
            in = std::mbstate_t{};
            std::mbsrtowcs(wide.data(), &src, wide.size(), &in);
            for (wchar_t& c : wide) {
                c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
            }
            const wchar_t* wsrc = wide.data();
            std::mbstate_t out{};
            const std::size_t narrowLength = std::wcsrtombs(nullptr, &wsrc, 0, &out);
            if (narrowLength != static_cast<std::size_t>(-1)) {
                std::string result(narrowLength, '\0');
                wsrc = wide.data();
                out = std::mbstate_t{};
                std::wcsrtombs(result.data(), &wsrc, narrowLength, &out);
                return result;
            }
        }
    }
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return result;
}

} // namespace ticker
