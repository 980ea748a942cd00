#pragma once

#include "platform/logon_registry.h"

#include <string>

namespace ticker {

/// Log-on registration as an XDG autostart entry: the key is the folder
/// `$XDG_CONFIG_HOME/autostart` (`$HOME/.config/autostart` when that variable is unset
/// or not an absolute path) and a value named N is the desktop entry `N.desktop` in it,
/// whose `Exec=` line starts the path given. Codes are `errno` values; besides those
/// of the file system, EINVAL for a name that is not a plain file name and for a path
/// that is not absolute or holds a control character, EILSEQ for a path that is not
/// UTF-8 (a desktop entry holds UTF-8 text only).
class XdgLogonRegistry : public LogonRegistry {
  public:
    /// Creates the autostart folder with any missing parents (mode 0700, as the XDG
    /// folders are made); ENOTDIR when something other than a folder is in the way.
    std::int32_t createKey() override;
    /// Writes `<name>.desktop` through a temporary file and a rename, so an earlier
    /// entry is either kept whole or replaced whole.
    std::int32_t setValue(const std::string& name, const std::string& path) override;
    /// Removes `<name>.desktop`; ENOENT when there is none.
    std::int32_t deleteValue(const std::string& name) override;
    /// Nothing is held open: always 0.
    std::int32_t closeKey() override;

    /// The autostart folder as the environment names it now.
    static std::string autostartFolder();
    /// The `Exec=` value that starts `path`: the path as one quoted argument, escaped as
    /// desktop entries require (`"`, `` ` ``, `$` and `\` escaped inside the quotes, then
    /// every backslash doubled as string values require, and `%` doubled so that it is
    /// not taken for a field code). `path` holds no control characters.
    static std::string execValue(const std::string& path);
};

} // namespace ticker
