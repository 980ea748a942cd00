#include "platform/qt/xdg_logon_registry.h"

#include "platform/atomic_file.h"
#include "platform/product.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ticker {

namespace {

constexpr const char* kEntrySuffix = ".desktop";

/// The name is used as a file name in the autostart folder, and only as that.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool hasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return {};
}

/// 0 when `folder` is a folder (following links), ENOTDIR when it is something else,
/// otherwise the errno of looking at it.
int folderState(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

/// Creates `folder` and its missing parents, as `mkdir -p` does.
int makeFolders(const std::string& folder) {
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = folder.find('/', end + 1);
        const std::string prefix = folder.substr(0, end);
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        int state = folderState(prefix);
        if (state == ENOENT) {
            // Another process may make it at the same moment: look again on EEXIST.
            state = ::mkdir(prefix.c_str(), 0700) == 0 ? 0 : errno;
            if (state == EEXIST) {
                state = folderState(prefix);
            }
        }
        if (state != 0) {
            return state;
        }
    }
    return 0;
}

std::string entryPath(const std::string& name) {
    return XdgLogonRegistry::autostartFolder() + "/" + name + kEntrySuffix;
}

} // namespace

std::string XdgLogonRegistry::autostartFolder() {
    // Per the XDG base directories, a relative XDG_CONFIG_HOME is ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base =
        (config != nullptr && config[0] == '/') ? config : homeFolder() + "/.config";
    return base + "/autostart";
}

std::string XdgLogonRegistry::execValue(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';

    std::string value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

std::int32_t XdgLogonRegistry::createKey() {
    return makeFolders(autostartFolder());
}

std::int32_t XdgLogonRegistry::setValue(const std::string& name, const std::string& path) {
    if (!isPlainFileName(name) || path.empty() || path.front() != '/' ||
        hasControlCharacter(path)) {
        return EINVAL;
    }
    if (!isUtf8(path)) {
        return EILSEQ;
    }
    const std::string entry = std::string("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=") +
                              kAppTitle +
                              "\n"
                              "Comment=The latest news headlines in a bar on the desktop\n"
                              "Exec=" +
                              execValue(path) +
                              "\n"
                              "Icon=vornic-ticker\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    const std::string file = entryPath(name);
    if (folderState(file) == 0) {
        return EISDIR;
    }
    // Every start registers again: an entry that already says the same is left as it is.
    std::string existing;
    if (readWholeFile(file, existing) && existing == entry) {
        return 0;
    }
    errno = 0;
    if (!replaceFileAtomically(file, entry)) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

std::int32_t XdgLogonRegistry::deleteValue(const std::string& name) {
    if (!isPlainFileName(name)) {
        return EINVAL;
    }
    return ::unlink(entryPath(name).c_str()) == 0 ? 0 : errno;
}

std::int32_t XdgLogonRegistry::closeKey() {
    return 0;
}

} // namespace ticker
