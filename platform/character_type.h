#pragma once

namespace ticker {

/// Sets the C library's character type (LC_CTYPE) to one that holds the program's text, and
/// says whether it could. Each platform's start-up calls it once, before the first story is
/// shown, and so do the tests' start-ups.
///
/// Nothing of the program's own depends on it: the program reads and writes bytes by rules
/// of its own (numbers with a point, ASCII letters and digits, the headline's capitals by
/// Unicode's table, `toCapitals` in news/text_replace.h). It is kept so that the C library
/// under the platform converts multibyte text as the program's text rather than as ASCII:
/// * POSIX: a UTF-8 character type: the user's when it is UTF-8, else C.UTF-8.
/// * Windows: the user's locale (its C runtime knows no UTF-8 locale).
bool useProgramCharacterType();

} // namespace ticker
