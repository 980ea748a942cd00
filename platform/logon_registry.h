#pragma once

#include <cstdint>
#include <string>

namespace ticker {

/// The per-user store of programs started at log-on, seen as a key of string
/// values: one value per program, named after it, holding the path to start.
/// Every call returns 0 on success or a platform error code.
class LogonRegistry {
  public:
    virtual ~LogonRegistry() = default;
    LogonRegistry() = default;
    LogonRegistry(const LogonRegistry&) = delete;
    LogonRegistry& operator=(const LogonRegistry&) = delete;

    /// Opens the key for writing, creating it when missing.
    virtual std::int32_t createKey() = 0;
    /// Sets the value `name` to `path`, replacing any earlier value of that name.
    virtual std::int32_t setValue(const std::string& name, const std::string& path) = 0;
    /// Removes the value `name`; a missing value is an error code, not a failure.
    virtual std::int32_t deleteValue(const std::string& name) = 0;
    virtual std::int32_t closeKey() = 0;
};

} // namespace ticker
