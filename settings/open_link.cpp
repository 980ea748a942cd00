#include "settings/open_link.h"

#include "platform/shell.h"

namespace ticker {

bool isWebAddress(const std::string& target) {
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

void OpenLink(Shell& shell, const std::string& target) {
    if (isWebAddress(target)) {
        shell.open(target);
    }
}

} // namespace ticker
