#pragma once

namespace ticker {

/// Sets the C library's character type (LC_CTYPE) to what the program needs, and says
/// whether it could. Each platform's start-up calls it once, before the first story is
/// shown, and so do the tests' start-ups.
///
/// The program needs one thing of the locale: wide-character case rules that cover
/// Unicode, for the headline's capitals (`toCapitals`, news/text_replace.h). Everything
/// else reads and writes bytes by rules of its own: numbers with a point, ASCII letters
/// and digits.
/// * POSIX: a UTF-8 character type: the user's when it is UTF-8, else C.UTF-8.
/// * Windows: the user's locale. Its C runtime knows no UTF-8 locale, and none is needed:
///   in any locale but "C" it maps the case of every UTF-16 character through the
///   system's tables, whatever the code page; in "C" it maps ASCII letters only.
bool useProgramCharacterType();

} // namespace ticker
