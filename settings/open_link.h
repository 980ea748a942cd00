#pragma once

#include <string>

namespace ticker {

class Shell;

/// Opens a web address in the user's browser. Only "http:" and "https:" addresses
/// (`isWebAddress`, platform/web_address.h) are handed on: the links come from the network,
/// and anything else (a local path, a "file:" address, another scheme) is ignored. The
/// shell hands the address to the browser escaped (`escapedWebAddress`). Nothing is
/// reported.
void OpenLink(Shell& shell, const std::string& target);

} // namespace ticker
