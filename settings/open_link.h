#pragma once

#include <string>

namespace ticker {

class Shell;

/// Opens a web address in the user's browser. Only "http:" and "https:" addresses
/// are handed on: the links come from the network, and anything else (a local
/// path, a "file:" address, another scheme) is ignored. Nothing is reported.
void OpenLink(Shell& shell, const std::string& target);

/// True for an address `OpenLink` hands to the browser.
bool isWebAddress(const std::string& target);

} // namespace ticker
