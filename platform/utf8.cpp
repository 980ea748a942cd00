/*
 * Checks, decodes and encodes UTF-8 one character at a time. utf8CharacterLength decides where a
 * well-formed character starts and how long it is, and it calls utf8CodePoint to decode the bytes
 * it has already vetted. isUtf8 walks a whole string with it, and appendUtf8 is the encoder going
 * the other way. All of them work on bytes read as unsigned char, so the tests on high bits do not
 * depend on whether char is signed.
 */
#include "platform/utf8.h"

namespace ticker {

namespace {
constexpr char32_t kLastCodePoint = 0x10FFFF;
} // namespace

// Returns 0 for a continuation byte (0x80–0xBF) or a byte from 0xF8 up used as a lead, since these
// match no form. A lead of 0xF5–0xF7 does match the four-byte form, but what it decodes to lies
// beyond U+10FFFF.
std::size_t utf8CharacterLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    struct Form {
        unsigned char mask;
        unsigned char value;
        std::size_t length;
        char32_t smallest;
    };
    // Each entry gives a lead pattern, the character's length and the smallest code point that
    // length may carry. The smallest value rules out overlong forms: C0 80 decodes to 0, which is
    // under 0x80, so it is refused.
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    for (const Form& form : kForms) {
        if ((lead & form.mask) != form.value) {
            continue;
        }
        if (text.size() < form.length) {
            return 0;
        }
        for (std::size_t k = 1; k < form.length; ++k) {
            if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
                return 0;
            }
        }
        // For C3 A9: (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9. It passes, and the length is 2.
        const char32_t code = utf8CodePoint(text, form.length);
        if (code < form.smallest || code > kLastCodePoint || (code >= 0xD800 && code <= 0xDFFF)) {
            return 0;
        }
        return form.length;
    }
    return 0;
}

// Does no checking of its own. It expects a length of 1 to 4, with at least that many bytes in
// text, which utf8CharacterLength has already made sure of.
char32_t utf8CodePoint(std::string_view text, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[0]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    }
    return code;
}

// Picks the shortest form by range. For example, U+20AC is below 0x10000 and comes out as E2 82
// AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8CharacterLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

} // namespace ticker
