/*
 * Checks that a regular file exists and turns text into CR LF lines for the atomic replacement to
 * write.
 */
#include "platform/file_helpers.h"

#include "platform/atomic_file.h"
#include "platform/native_path.h"

#include <filesystem>

namespace ticker {

bool FExists(const std::string& path) {
    std::error_code ec;
    // A folder, a missing path or an error reading it gives false; the error code keeps it from
    // throwing.
    return std::filesystem::is_regular_file(nativePath(path), ec);
}

std::string crlfText(const std::string& text) {
    std::string out;
    if (text.empty()) {
        return out;
    }
    out.reserve(text.size() + text.size() / 32 + 2);
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    // "a\r\nb" becomes "a\r\nb\r\n", and "x\n" becomes "x\r\n\r\n".
    out += "\r\n"; // the piece after the last line feed
    return out;
}

bool CreateNewTextFile(const std::string& text, const std::string& path) {
    return replaceFileAtomically(path, crlfText(text));
}

} // namespace ticker
