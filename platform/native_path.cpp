/*
 * Converts between the program's byte-string paths and std::filesystem paths. On Windows both
 * directions go through the system code page with the Win32 conversion calls, each made twice:
 * once to measure, once to fill a buffer of that size. Elsewhere the bytes pass through unchanged,
 * and programPath always returns a string.
 */
#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ticker {

#ifdef _WIN32

std::filesystem::path nativePath(const std::string& path) {
    // An empty string gives an empty path without calling the converter.
    if (path.empty()) {
        return {};
    }
    const int size = static_cast<int>(path.size());
    const int length = ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
    return std::filesystem::path(std::move(wide));
}

std::optional<std::string> programPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // An empty path converts to an empty string, not to nothing.
    if (wide.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    // A UTF-8 system code page (a choice of newer systems) takes neither the best-fit flag nor
    // the question whether a character was lost: it loses none but unpaired surrogates.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    BOOL* const lostAnswer = utf8 ? nullptr : &lost;
    const int length =
        ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, lostAnswer);
    // No length, or a character replaced by the code page's default, means the path has no byte
    // form, so nothing is returned rather than altered bytes.
    if (length <= 0 || lost) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, bytes.data(), length, nullptr,
                          lostAnswer);
    return bytes;
}

#else

std::filesystem::path nativePath(const std::string& path) {
    return std::filesystem::path(path);
}

std::optional<std::string> programPath(const std::filesystem::path& path) {
    return path.string();
}

#endif

} // namespace ticker
