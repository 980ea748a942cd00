/*
 * Sets the C library's character type at start-up from the user's locale, and on POSIX only keeps
 * it when its codeset is UTF-8.
 */
#include "platform/character_type.h"

#include <clocale>

#ifndef _WIN32
#include <langinfo.h>
#include <string_view>
#endif

namespace ticker {

bool useProgramCharacterType() {
#ifdef _WIN32
    return std::setlocale(LC_CTYPE, "") != nullptr;
#else
    if (std::setlocale(LC_CTYPE, "") != nullptr &&
        std::string_view(nl_langinfo(CODESET)) == "UTF-8") {
        return true;
    }
    // Reached when the user's locale failed or is not UTF-8; a failing call here leaves the
    // earlier setting in place.
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
#endif
}

} // namespace ticker
