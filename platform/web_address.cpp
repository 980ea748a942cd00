#include "platform/web_address.h"

#include "platform/utf8.h"

#include <algorithm>
#include <iterator>

namespace ticker {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

/// ASCII characters that an address never holds as they stand.
constexpr std::string_view kUnsafeAscii = " \"<>\\^`{|}";

struct CodeRange {
    char32_t first;
    char32_t last;
};

/// Characters beyond ASCII that go escaped: those an internationalised address may not hold,
/// and those a reader cannot see or that turn the text's direction. Sorted.
constexpr CodeRange kEscapedCharacters[] = {
    {0x0080, 0x00A0},   // C1 controls, no-break space
    {0x00AD, 0x00AD},   // soft hyphen
    {0x061C, 0x061C},   // Arabic letter mark
    {0x1680, 0x1680},   // ogham space
    {0x180E, 0x180E},   // Mongolian vowel separator
    {0x2000, 0x200F},   // spaces, zero-width characters, direction marks
    {0x2028, 0x202F},   // line and paragraph separators, direction embeddings, narrow space
    {0x205F, 0x206F},   // a space, invisible operators, direction isolates
    {0x3000, 0x3000},   // ideographic space
    {0xE000, 0xF8FF},   // private use
    {0xFDD0, 0xFDEF},   // noncharacters
    {0xFEFF, 0xFEFF},   // zero-width no-break space
    {0xFFF0, 0xFFFF},   // specials and noncharacters
    {0xE0000, 0xE0FFF}, // tags and the like
    {0xF0000, 0x10FFFF} // private use planes
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isEscapeAt(std::string_view text, std::size_t at) {
    return text.size() - at >= 3 && text[at] == '%' && isHexDigit(text[at + 1]) &&
           isHexDigit(text[at + 2]);
}

bool isEscapedCharacter(char32_t code) {
    // Each plane's last two code points are noncharacters.
    if ((code & 0xFFFE) == 0xFFFE) {
        return true;
    }
    const auto range =
        std::upper_bound(std::begin(kEscapedCharacters), std::end(kEscapedCharacters), code,
                         [](char32_t wanted, const CodeRange& r) { return wanted < r.first; });
    return range != std::begin(kEscapedCharacters) && code <= std::prev(range)->last;
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

} // namespace

bool isWebAddress(std::string_view target) {
    std::string scheme;
    for (const char c : target) {
        if (c == ':') {
            return scheme == "http" || scheme == "https";
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return false;
}

std::string escapedWebAddress(std::string_view address) {
    std::string out;
    out.reserve(address.size());
    for (std::size_t at = 0; at < address.size();) {
        const char c = address[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            const bool unsafe = byte < 0x20 || byte == 0x7F ||
                                kUnsafeAscii.find(c) != std::string_view::npos ||
                                (c == '%' && !isEscapeAt(address, at));
            if (unsafe) {
                appendEscaped(out, address.substr(at, 1));
            } else {
                out += c;
            }
            ++at;
            continue;
        }
        const std::string_view rest = address.substr(at);
        const std::size_t length = utf8CharacterLength(rest);
        if (length == 0) {
            appendEscaped(out, rest.substr(0, 1));
            ++at;
            continue;
        }
        if (isEscapedCharacter(utf8CodePoint(rest, length))) {
            appendEscaped(out, rest.substr(0, length));
        } else {
            out.append(rest.substr(0, length));
        }
        at += length;
    }
    return out;
}

} // namespace ticker
