#include "platform/file_helpers.h"

#include "platform/atomic_file.h"
#include "platform/native_path.h"

#include <filesystem>

namespace ticker {

bool FExists(const std::string& OrigFile) {
    std::error_code ec;
    return std::filesystem::is_regular_file(nativePath(OrigFile), ec);
}

std::string crlfText(const std::string& str) {
    std::string out;
    if (str.empty()) {
        return out;
    }
    out.reserve(str.size() + str.size() / 32 + 2);
    for (const char c : str) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    out += "\r\n"; // the piece after the last line feed
    return out;
}

bool CreateNewTextFile(const std::string& str, const std::string& ToFile) {
    return replaceFileAtomically(ToFile, crlfText(str));
}

} // namespace ticker
