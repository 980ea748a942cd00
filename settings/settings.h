#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ticker {

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kSettingsFileName = "settings.ini";

/// The five user settings as the running ticker uses them.
struct SettingsValues {
    bool Startup = false;          ///< start the ticker at log-on
    std::int16_t AltHeadlines = 0; ///< seconds each other headline stays up
    std::int16_t TopStoryHold = 0; ///< seconds the top story stays up
    bool Moveable = false;         ///< the bar may be dragged; else it stays docked
    bool BreakingNewsSFX = false;  ///< play the alert when a new top story breaks
    bool operator==(const SettingsValues&) const = default;
};

/// The value of `key` in `section` of `file`, at most 255 characters; the empty
/// text when the file, the section or the key is missing or the value is empty.
std::string ReadINI(const std::string& section, const std::string& key, const std::string& file);
/// Writes `value` as "True" or "False". Success is not reported.
void WriteINI(const std::string& section, const std::string& key, bool value,
              const std::string& file);
/// Writes `value` in decimal. Success is not reported.
void WriteINI(const std::string& section, const std::string& key, std::int16_t value,
              const std::string& file);

/// A flag's text as a Boolean: "True" or "False" in any letter case, or a number
/// (0 is False, any other number True). Nothing when the text does not convert.
std::optional<bool> convertFlag(const std::string& text);
/// A time's text as seconds: a decimal number with blanks around it, a fraction
/// rounded to the nearest whole number (a half to the even one), within the 16-bit
/// range; a time below 1 becomes 1. Nothing when the text does not convert.
/// Both read a fraction after a point whatever the locale's decimal separator: the
/// file is the same for every user, and the platform's start-up owes them nothing.
std::optional<std::int16_t> convertTime(const std::string& text);

/// The path of the settings file in `programFolder`.
std::string settingsFilePath(const std::string& programFolder);

/// Owner of the five settings values. Other parts read them through `values()`
/// at the moment they need them, so a change takes effect at each reader's next use.
class Settings {
  public:
    const SettingsValues& values() const { return values_; }

    /// Start-up's load: each key in turn is read; a missing or empty key gets its
    /// default written to the file and used; a key that does not convert is left
    /// in the file as the user wrote it and its default is used for this run.
    void LoadSettings(const std::string& programFolder);

    /// The settings dialog's reload: reads every key again and takes each one that
    /// converts; a key that is empty or does not convert keeps the value in use.
    /// Writes nothing.
    void reload(const std::string& programFolder);

    /// Takes new values (the settings dialog's accepted OK).
    void assign(const SettingsValues& values) { values_ = values; }

    /// Writes all five keys in their order with the values in use.
    void save(const std::string& programFolder) const;

  private:
    SettingsValues values_;
};

} // namespace ticker
