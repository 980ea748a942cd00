// The user's proxy as a Linux desktop names it, for the contract tests: the session's
// environment, read by the download for each address.
#include "tests/contract/service_factories.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace ticker::test {

namespace {

/// One environment variable set, or removed, while this lives; as it was afterwards.
class EnvironmentValue {
  public:
    EnvironmentValue(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) {
            before_ = before;
        }
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
    }
    ~EnvironmentValue() {
        if (before_) {
            ::setenv(name_, before_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

  private:
    const char* name_;
    std::optional<std::string> before_;
};

class EnvironmentProxy final : public UserProxySetting {
  public:
    EnvironmentProxy(const std::string& proxy, const std::string& bypass)
        : http_("http_proxy", "http://" + proxy), https_("https_proxy", "http://" + proxy),
          bypass_("no_proxy", bypass) {}

  private:
    EnvironmentValue http_;
    EnvironmentValue https_;
    EnvironmentValue bypass_;
};

} // namespace

std::unique_ptr<UserProxySetting> setUserProxy(const std::string& proxy,
                                               const std::string& bypass) {
    return std::make_unique<EnvironmentProxy>(proxy, bypass);
}

} // namespace ticker::test
