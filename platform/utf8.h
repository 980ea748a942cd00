#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ticker {

/// The length of the well-formed UTF-8 character at the start of `text`; 0 when the
/// bytes there do not form one (a stray or missing continuation byte, an overlong
/// form, a surrogate, anything past U+10FFFF) or `text` is empty.
std::size_t utf8CharacterLength(std::string_view text);

/// The code point of the well-formed character of `length` bytes at the start of `text`.
char32_t utf8CodePoint(std::string_view text, std::size_t length);

/// Appends code point `c` (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t c);

/// True when all of `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

} // namespace ticker
