// The user's proxy as a Windows user sets it, for the contract tests: "Use a proxy server" in
// the Internet settings, which Windows keeps in the user's registry as the connection
// settings' record (the value DefaultConnectionSettings), read by WinHTTP for the user.
#include "tests/contract/service_factories.h"

#include "platform/win32/win32_api.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ticker::test {

namespace {

const wchar_t* const kConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t* const kSettingsValue = L"DefaultConnectionSettings";

// The record's version and its flags: direct, and "use a proxy server".
constexpr std::uint32_t kRecordVersion = 0x46;
constexpr std::uint32_t kDirect = 0x1;
constexpr std::uint32_t kUseProxy = 0x2;

void appendNumber(std::vector<BYTE>& record, std::uint32_t number) {
    for (int i = 0; i < 4; ++i) {
        record.push_back(static_cast<BYTE>(number >> (8 * i)));
    }
}

void appendText(std::vector<BYTE>& record, const std::string& text) {
    appendNumber(record, static_cast<std::uint32_t>(text.size()));
    record.insert(record.end(), text.begin(), text.end());
}

/// The connection settings' record: a proxy for everything but `bypass`, no script, no
/// detection.
std::vector<BYTE> proxyRecord(const std::string& proxy, const std::string& bypass) {
    std::vector<BYTE> record;
    appendNumber(record, kRecordVersion);
    appendNumber(record, 1); // how often the settings were changed
    appendNumber(record, kDirect | kUseProxy);
    appendText(record, proxy);
    appendText(record, bypass);
    appendText(record, ""); // no configuration script
    record.resize(record.size() + 32, 0);
    return record;
}

class RegistryProxy final : public UserProxySetting {
  public:
    RegistryProxy(const std::string& proxy, const std::string& bypass) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                              nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD bytes = 0;
        if (::RegQueryValueExW(key_, kSettingsValue, nullptr, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS) {
            std::vector<BYTE> before(bytes);
            if (::RegQueryValueExW(key_, kSettingsValue, nullptr, nullptr, before.data(), &bytes) ==
                ERROR_SUCCESS) {
                before.resize(bytes);
                before_ = std::move(before);
            }
        }
        const std::vector<BYTE> record = proxyRecord(proxy, bypass);
        ::RegSetValueExW(key_, kSettingsValue, 0, REG_BINARY, record.data(),
                         static_cast<DWORD>(record.size()));
    }
    ~RegistryProxy() override {
        if (key_ == nullptr) {
            return;
        }
        if (before_) {
            ::RegSetValueExW(key_, kSettingsValue, 0, REG_BINARY, before_->data(),
                             static_cast<DWORD>(before_->size()));
        } else {
            ::RegDeleteValueW(key_, kSettingsValue);
        }
        ::RegCloseKey(key_);
    }
    RegistryProxy(const RegistryProxy&) = delete;
    RegistryProxy& operator=(const RegistryProxy&) = delete;

  private:
    HKEY key_ = nullptr;
    std::optional<std::vector<BYTE>> before_;
};

} // namespace

std::unique_ptr<UserProxySetting> setUserProxy(const std::string& proxy,
                                               const std::string& bypass) {
    return std::make_unique<RegistryProxy>(proxy, bypass);
}

} // namespace ticker::test
