#include "settings/open_link.h"

#include "platform/shell.h"

#include <cctype>

namespace ticker {

bool isWebAddress(const std::string& target) {
    std::string scheme;
    for (const char c : target) {
        if (c == ':') {
            return scheme == "http" || scheme == "https";
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return false;
}

void OpenLink(Shell& shell, const std::string& target) {
    if (isWebAddress(target)) {
        shell.open(target);
    }
}

} // namespace ticker
