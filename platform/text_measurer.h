#pragma once

#include <string>

namespace ticker {

/// A font as a label asks for it; the platform substitutes a face it has.
struct FontSpec {
    std::string name;
    double points = 8.25;
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

/// Size of a line of text, in pixels.
struct TextExtent {
    double width = 0;
    double height = 0;
};

/// Measures text as an auto-sizing label shows it.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    TextMeasurer() = default;
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

    /// The size of a label that fits `text` exactly (one line; "&&" already turned
    /// into "&" by the caller), in `font`.
    virtual TextExtent measure(const std::string& text, const FontSpec& font) = 0;
};

} // namespace ticker
