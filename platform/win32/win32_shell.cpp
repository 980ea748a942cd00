/*
 * Turns a target into the wide string the shell is handed and opens it with the "open" verb:
 * `open` gets the string from `shellTarget`, which escapes web addresses by the shared rule and
 * any other target byte by byte, and wraps the ShellExecuteW call in a COM apartment.
 */
#include "platform/win32/win32_shell.h"

#include "platform/utf8.h"
#include "platform/web_address.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <objbase.h>
#include <shellapi.h>

namespace ticker {

std::wstring Win32Shell::shellTarget(const std::string& target) {
    if (isWebAddress(target)) {
        return wideText(escapedWebAddress(target));
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (std::size_t at = 0; at < target.size();) {
        const auto byte = static_cast<unsigned char>(target[at]);
        const std::size_t sequence = utf8CharacterLength(std::string_view(target).substr(at));
        // A control byte, DEL, or a byte where `utf8CharacterLength` finds no character (0)
        // becomes %XX in upper-case hex, one byte at a time: a line feed, 0x0A, becomes "%0A".
        if (byte < 0x20 || byte == 0x7f || sequence == 0) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
            ++at;
            continue;
        }
        escaped.append(target, at, sequence);
        at += sequence;
    }
    return wideText(escaped);
}

void Win32Shell::open(const std::string& target) {
    // The shell may hand the address to an extension that needs COM on this thread.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ::ShellExecuteW(nullptr, L"open", shellTarget(target).c_str(), nullptr, nullptr,
                    SW_SHOWDEFAULT);
    // Each successful CoInitializeEx, S_FALSE included, needs its CoUninitialize; a failed one
    // leaves the thread's COM state as it was.
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
}

} // namespace ticker
