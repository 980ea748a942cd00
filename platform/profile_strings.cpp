/*
 * Reads and writes INI values by splitting the file's bytes into lines that keep their own line
 * ends, finding the first header matching the section and then the first matching key within it. A
 * read returns that value or the default, cut to the buffer size. A write edits or inserts lines
 * in that list and joins them back, so untouched lines come out byte for byte, then hands the
 * whole text to replaceFileAtomically.
 */
#include "platform/profile_strings.h"

#include "platform/atomic_file.h"
#include "platform/native_path.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace ticker {

namespace {

struct Line {
    std::string text;
    std::string eol; // "\r\n", "\n" or "" for a last line without one
};

// "a\r\nb" gives ("a", "\r\n") and ("b", ""); a file ending in a line feed gets no empty last
// line, an empty file gives no lines, and a CR not right before LF stays in the text.
std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lineFeed = bytes.find('\n', pos);
        if (lineFeed == std::string::npos) {
            lines.push_back({bytes.substr(pos), ""});
            break;
        }
        const bool crlf = lineFeed > pos && bytes[lineFeed - 1] == '\r';
        const std::size_t end = crlf ? lineFeed - 1 : lineFeed;
        lines.push_back({bytes.substr(pos, end - pos), crlf ? "\r\n" : "\n"});
        pos = lineFeed + 1;
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && isBlank(text[first])) {
        ++first;
    }
    while (end > first && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

/// The section name of a "[Name]" line.
std::optional<std::string> sectionName(const std::string& text) {
    // "[ Main ] rest" gives "Main": text after the first ']' is ignored, and a line with no ']' is
    // not a header.
    const std::string line = trim(text);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return trim(line.substr(1, close - 1));
}

/// The key name of a "Key=Value" line; nothing for blanks, comments and other text.
std::optional<std::string> keyName(const std::string& text) {
    const std::string line = trim(text);
    // Lines starting with ';' are comments; "=x" names the empty key.
    if (line.empty() || line.front() == ';') {
        return std::nullopt;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return trim(line.substr(0, equals));
}

// Called only on lines keyName accepted, so an '=' is present. "  'a b'  " gives a b; mismatched
// quotes, or a lone quote character, stay.
std::string valueOf(const std::string& text) {
    std::string value = trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

/// Index of the first line of `section`'s header, or nothing.
std::optional<std::size_t> findSection(const std::vector<Line>& lines, const std::string& section) {
    // The first matching header wins; a later section of the same name is never read or written.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].text);
        if (name && sameName(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

/// One past the last line that belongs to the section whose header is at `header`.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
    std::size_t i = header + 1;
    // A section runs to the next header line, whatever its name, or to the end of the file.
    while (i < lines.size() && !sectionName(lines[i].text)) {
        ++i;
    }
    return i;
}

// Leaves room for a terminator: bufferSize 5 cuts "hello" to "hell", and 0 gives an empty string.
std::string cut(const std::string& text, std::size_t bufferSize) {
    if (bufferSize == 0) {
        return {};
    }
    return text.substr(0, std::min(text.size(), bufferSize - 1));
}

} // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferSize,
                                    const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        return cut(defaultValue, bufferSize);
    }
    const std::vector<Line> lines = splitLines(bytes);
    const auto header = findSection(lines, section);
    if (!header) {
        return cut(defaultValue, bufferSize);
    }
    const std::size_t end = sectionEnd(lines, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const auto name = keyName(lines[i].text);
        if (name && sameName(*name, key)) {
            return cut(valueOf(lines[i].text), bufferSize);
        }
    }
    return cut(defaultValue, bufferSize);
}

bool writePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path) {
    std::string bytes;
    std::error_code ec;
    // A missing file starts from no lines and is created; one that exists but cannot be read fails
    // before anything is written.
    if (std::filesystem::exists(nativePath(path), ec) && !readWholeFile(path, bytes)) {
        return false;
    }
    std::vector<Line> lines = splitLines(bytes);
    std::string eol = "\r\n";
    // New lines take the line end of the first line that has one, so an LF-only file stays
    // LF-only; a file with none gets CR LF.
    for (const Line& line : lines) {
        if (!line.eol.empty()) {
            eol = line.eol;
            break;
        }
    }
    const std::string keyLine = key + "=" + value;
    auto insertAt = [&](std::size_t at, std::vector<Line> added) {
        // A last line with no line end gets one first, or the added line would run onto it: a
        // final "k=1" becomes "k=1" plus the file's line end.
        if (at > 0 && lines[at - 1].eol.empty()) {
            lines[at - 1].eol = eol;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    };

    const auto header = findSection(lines, section);
    if (!header) {
        insertAt(lines.size(), {{"[" + section + "]", eol}, {keyLine, eol}});
    } else {
        const std::size_t end = sectionEnd(lines, *header);
        std::optional<std::size_t> existing;
        std::size_t lastFilled = *header;
        for (std::size_t i = *header + 1; i < end; ++i) {
            // Tracks the last non-blank line so a new key lands after it, ahead of any blank lines
            // before the next section; comments count as filled.
            if (!trim(lines[i].text).empty()) {
                lastFilled = i;
            }
            const auto name = keyName(lines[i].text);
            // Only the first matching key is taken; later duplicates stay as they are.
            if (!existing && name && sameName(*name, key)) {
                existing = i;
            }
        }
        if (existing) {
            // The line keeps its own line end, but its spacing and the key's spelling become the
            // caller's `key=value`.
            lines[*existing].text = keyLine;
        } else {
            insertAt(lastFilled + 1, {{keyLine, eol}});
        }
    }

    std::string out;
    out.reserve(bytes.size() + keyLine.size() + section.size() + 8);
    for (const Line& line : lines) {
        out += line.text;
        out += line.eol;
    }
    return replaceFileAtomically(path, out);
}

} // namespace ticker
