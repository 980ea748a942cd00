// Any bytes as an INI file: writing one key reads back the value written, leaves the
// other keys reading as they did, and the file is always whole.
#include "platform/profile_strings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string tempFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-ini-XXXXXX";
        const int fd = ::mkstemp(pattern);
        ::close(fd);
        return std::string(pattern);
    }();
    return path;
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// A value as the settings write them: printable, no blanks at its ends, no quotes around it.
std::string valueFrom(const std::string& bytes) {
    std::string value;
    for (const char c : bytes.substr(0, 40)) {
        if (c > ' ' && c < 127 && c != '"' && c != '\'') {
            value += c;
        }
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string value =
        valueFrom(std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8)));
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = tempFile();
    write(path, file);

    const char* keys[] = {"Startup", "AltHeadlines", "TopStoryHold", "Moveable", "BreakingNewsSFX"};
    const std::string key = keys[data[0] % 5];
    std::string before[5];
    for (int i = 0; i < 5; ++i) {
        before[i] = ticker::getPrivateProfileString("Settings", keys[i], "?", 256, path);
    }
    const std::string other = ticker::getPrivateProfileString("Other", "Key", "?", 256, path);

    if (!ticker::writePrivateProfileString("Settings", key, value, path)) {
        std::abort();
    }
    for (int i = 0; i < 5; ++i) {
        const std::string after =
            ticker::getPrivateProfileString("Settings", keys[i], "?", 256, path);
        if (after != (keys[i] == key ? value : before[i])) {
            std::abort();
        }
    }
    if (ticker::getPrivateProfileString("Other", "Key", "?", 256, path) != other) {
        std::abort();
    }
    return 0;
}
