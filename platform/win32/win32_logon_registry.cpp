/*
 * Writes and removes the current user's log-on Run values through one registry handle held in
 * `key_`. `createKey` opens it, `setValue` and `deleteValue` use it, and `closeKey`, also run by
 * the destructor, releases it. Names and paths arrive in the system code page and are widened
 * before each call. Without an open key, the calls return ERROR_INVALID_HANDLE and never reach the
 * registry.
 */
#include "platform/win32/win32_logon_registry.h"

#include "platform/win32/win32_text.h"

namespace ticker {

namespace {

// Accepts only a path that one pair of surrounding quotes can hold whole: a quote would end the
// quoted text early, and control characters (below 0x20, and DEL) are refused too. Spaces pass, so
// `C:\Tools\My Ticker.exe` is accepted.
bool fitsInQuotes(const std::wstring& path) {
    for (const wchar_t c : path) {
        if (c == L'"' || c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

Win32LogonRegistry::~Win32LogonRegistry() {
    closeKey();
}

std::wstring Win32LogonRegistry::runValue(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

std::int32_t Win32LogonRegistry::createKey() {
    // Closing first keeps at most one handle open. If creation then fails, `key_` stays null, so
    // later calls get ERROR_INVALID_HANDLE.
    closeKey();
    HKEY key = nullptr;
    const LSTATUS status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return static_cast<std::int32_t>(status);
    }
    key_ = key;
    return 0;
}

std::int32_t Win32LogonRegistry::setValue(const std::string& name, const std::string& path) {
    if (key_ == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    const std::wstring valueName = wideCodePageText(name);
    const std::wstring widePath = wideCodePageText(path);
    if (valueName.empty() || widePath.empty() || !fitsInQuotes(widePath)) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring value = runValue(widePath);
    // RegSetValueExW takes a byte count that includes the terminating null: a quoted value of 10
    // characters is (10 + 1) * 2 = 22 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return static_cast<std::int32_t>(::RegSetValueExW(
        key_, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes));
}

std::int32_t Win32LogonRegistry::deleteValue(const std::string& name) {
    if (key_ == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    const std::wstring valueName = wideCodePageText(name);
    if (valueName.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    return static_cast<std::int32_t>(::RegDeleteValueW(key_, valueName.c_str()));
}

std::int32_t Win32LogonRegistry::closeKey() {
    if (key_ == nullptr) {
        return 0;
    }
    const LSTATUS status = ::RegCloseKey(key_);
    // Cleared even when RegCloseKey fails, so a second close does nothing and returns 0.
    key_ = nullptr;
    return static_cast<std::int32_t>(status);
}

} // namespace ticker
