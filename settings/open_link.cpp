/*
 * Hands a target to the shell only when isWebAddress accepts it; anything else is dropped without
 * notice.
 */
#include "settings/open_link.h"

#include "platform/shell.h"
#include "platform/web_address.h"

namespace ticker {

void OpenLink(Shell& shell, const std::string& target) {
    if (isWebAddress(target)) {
        shell.open(target);
    }
}

} // namespace ticker
