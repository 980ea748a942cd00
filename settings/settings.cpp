/*
 * Reads and writes the five settings in an INI file through the profile-string calls. A table of
 * keys holding member pointers drives every load, reload and save in one order, so each key's
 * name, kind and default are kept in one place. The file's text is converted by convertFlag and
 * convertTime, both built on a decimal reader that ignores the locale. LoadSettings repairs
 * missing keys in the file, while reload only takes the keys that convert.
 */
#include "settings/settings.h"

#include "platform/profile_strings.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ticker {

namespace {

// One place beyond ReadINI's 255 characters is left for the terminating null.
constexpr std::size_t kIniBufferSize = 256;

/// One key of the file: its name, its kind and its default, and where it lives in memory.
struct SettingKey {
    const char* name;
    bool isFlag;
    std::int16_t defaultValue; // a flag's default: non-zero is True
    // Only the pointer that isFlag selects is set; takeKey, takeDefault and writeKey follow that
    // one alone.
    bool SettingsValues::*flag;
    std::int16_t SettingsValues::*time;
};

/// The keys in the file's order, which every load and save walks.
constexpr SettingKey kKeys[] = {
    {"Startup", true, 1, &SettingsValues::Startup, nullptr},
    {"AltHeadlines", false, 6, nullptr, &SettingsValues::AltHeadlines},
    {"TopStoryHold", false, 12, nullptr, &SettingsValues::TopStoryHold},
    {"Moveable", true, 1, &SettingsValues::Moveable, nullptr},
    {"BreakingNewsSFX", true, 1, &SettingsValues::BreakingNewsSFX, nullptr},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t end = text.size();
    // Only spaces and tabs are trimmed; other whitespace makes the number fail below.
    while (first < end && isBlank(text[first])) {
        ++first;
    }
    while (end > first && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

/// A plain decimal number: optional sign, digits, optional fraction after a point. Nothing
/// else; read the same in every locale (the C library's own readers take the locale's
/// decimal separator).
std::optional<double> parseDecimal(const std::string& text) {
    const std::string number = trimmed(text);
    if (number.empty() || number.size() > 64) {
        return std::nullopt;
    }
    std::size_t i = 0;
    // A sign is allowed only in front: "+5" and "-5" pass, while "5-" fails in the loop.
    if (number[i] == '+' || number[i] == '-') {
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < number.size(); ++i) {
        if (number[i] >= '0' && number[i] <= '9') {
            digits = true;
        } else if (number[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Example: "-", "." and "+." have no digit and fail here; "3." and "-0.5" pass this check.
    if (!digits) {
        return std::nullopt;
    }
    // from_chars does not accept a leading plus, so it is skipped; a minus stays for from_chars to
    // read.
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    const char* last = number.data() + number.size();
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The fixed format rules out an exponent, and a tail left unread counts as failure.
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

char asciiUpper(char c) {
    // Plain ASCII mapping, so the current locale cannot change how "True" and "False" match.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equalsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        if (asciiUpper(text[i]) != asciiUpper(word[i])) {
            return false;
        }
    }
    // Both must end together, so "Tru" and "Truee" fail.
    return i == text.size() && word[i] == '\0';
}

/// Takes the key's text into `values` when it converts; false when it does not.
bool takeKey(const SettingKey& key, const std::string& text, SettingsValues& values) {
    if (key.isFlag) {
        // A key that fails leaves its member as it was; the caller decides whether to use the
        // default.
        const auto flag = convertFlag(text);
        if (flag) {
            values.*key.flag = *flag;
        }
        return flag.has_value();
    }
    const auto time = convertTime(text);
    if (time) {
        values.*key.time = *time;
    }
    return time.has_value();
}

void takeDefault(const SettingKey& key, SettingsValues& values) {
    if (key.isFlag) {
        values.*key.flag = key.defaultValue != 0;
    } else {
        values.*key.time = key.defaultValue;
    }
}

void writeKey(const SettingKey& key, const SettingsValues& values, const std::string& file) {
    if (key.isFlag) {
        WriteINI(kSettingsSection, key.name, values.*key.flag, file);
    } else {
        WriteINI(kSettingsSection, key.name, values.*key.time, file);
    }
}

} // namespace

std::string ReadINI(const std::string& section, const std::string& key, const std::string& file) {
    return getPrivateProfileString(section, key, "", kIniBufferSize, file);
}

void WriteINI(const std::string& section, const std::string& key, bool value,
              const std::string& file) {
    writePrivateProfileString(section, key, value ? "True" : "False", file);
}

void WriteINI(const std::string& section, const std::string& key, std::int16_t value,
              const std::string& file) {
    writePrivateProfileString(section, key, std::to_string(value), file);
}

std::optional<bool> convertFlag(const std::string& text) {
    const std::string flag = trimmed(text);
    // Example: " TRUE " is trimmed and matches; "2" and "-0.5" are non-zero numbers and give true;
    // "0.0" gives false; "yes" gives nothing.
    if (equalsIgnoringCase(flag, "True")) {
        return true;
    }
    if (equalsIgnoringCase(flag, "False")) {
        return false;
    }
    const auto number = parseDecimal(flag);
    if (!number) {
        return std::nullopt;
    }
    return *number != 0.0;
}

std::optional<std::int16_t> convertTime(const std::string& text) {
    const auto number = parseDecimal(text);
    if (!number) {
        return std::nullopt;
    }
    // Example: "2.5" gives 2, "3.5" gives 4, and "0.4" gives 0, which then becomes 1; "40000" is
    // outside the 16-bit range and gives nothing.
    const double rounded = std::nearbyint(*number); // the default mode rounds a half to even
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    const auto seconds = static_cast<std::int16_t>(rounded);
    return seconds < 1 ? std::int16_t{1} : seconds;
}

std::string settingsFilePath(const std::string& programFolder) {
    return programFolder + "/" + kSettingsFileName;
}

void Settings::LoadSettings(const std::string& programFolder) {
    for (const SettingKey& key : kKeys) {
        const std::string text =
            ReadINI(kSettingsSection, key.name, settingsFilePath(programFolder));
        // ReadINI returns empty text for a missing file, section or key alike, so all three get
        // the default written back.
        if (text.empty()) {
            takeDefault(key, values_);
            writeKey(key, values_, settingsFilePath(programFolder));
        } else if (!takeKey(key, text, values_)) {
            takeDefault(key, values_);
        }
    }
}

void Settings::reload(const std::string& programFolder) {
    for (const SettingKey& key : kKeys) {
        // takeKey's result is ignored, so an empty or bad key leaves values_ unchanged.
        takeKey(key, ReadINI(kSettingsSection, key.name, settingsFilePath(programFolder)), values_);
    }
}

void Settings::save(const std::string& programFolder) const {
    for (const SettingKey& key : kKeys) {
        writeKey(key, values_, settingsFilePath(programFolder));
    }
}

} // namespace ticker
