#pragma once

#include "platform/logon_registry.h"
#include "platform/win32/win32_api.h"

#include <string>

namespace ticker {

/// The programs started at log-on: the values of
/// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run. Names and paths come
/// in the system code page, as the program's paths are (platform/native_path.h). Every call
/// returns 0 or the Win32 error code of the registry function that failed.
class Win32LogonRegistry : public LogonRegistry {
  public:
    static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    Win32LogonRegistry() = default;
    ~Win32LogonRegistry() override;

    /// RegCreateKeyExW of the Run key for writing (KEY_WRITE); a key opened earlier is
    /// closed first.
    std::int32_t createKey() override;
    /// The string value (REG_SZ) `name` holding `path` in quotes, as the system's log-on
    /// start reads a path that may contain spaces. ERROR_INVALID_HANDLE without an open
    /// key; ERROR_INVALID_PARAMETER for an empty name (it would be the key's default value)
    /// or an empty path, or one that holds a quote or a control character.
    std::int32_t setValue(const std::string& name, const std::string& path) override;
    /// RegDeleteValueW: ERROR_FILE_NOT_FOUND when there is no such value, which the caller
    /// takes for done.
    std::int32_t deleteValue(const std::string& name) override;
    /// Closes the key; closing when none is open does nothing.
    std::int32_t closeKey() override;

    /// `path` as the Run value holds it: in quotes.
    static std::wstring runValue(const std::wstring& path);

  private:
    HKEY key_ = nullptr;
};

} // namespace ticker
