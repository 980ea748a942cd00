#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// Unicode's full upper-case mapping, as data: the simple mappings of UnicodeData.txt with
/// SpecialCasing.txt's unconditional ones over them, none of the mappings that depend on a
/// language or on the letters around. news/tools/make_case_table.py writes the data
/// (case_table_data.cpp); its first lines name the Unicode version.
namespace ticker::case_table {

/// Code points from `first` to `last`, every `step`-th one, whose capital is the one code
/// point `distance` away.
struct UpperCaseRun {
    char32_t first;
    char32_t last;
    std::int32_t distance;
    std::uint32_t step;
};

/// A code point whose capital is two or three code points (`capitals`, ended by 0 when
/// shorter).
struct UpperCaseExpansion {
    char32_t code;
    char32_t capitals[3];
};

/// Both sorted by code point; no code point is in two runs, nor in a run and an expansion.
extern const std::span<const UpperCaseRun> upperCaseRuns;
extern const std::span<const UpperCaseExpansion> upperCaseExpansions;

/// The capital form of one code point: up to three code points.
struct CapitalForm {
    char32_t codes[3];
    std::size_t length;
};

/// `code`'s capital by the full mapping; `code` itself when it has none (every code point
/// that is not a letter with a capital, surrogates and anything past U+10FFFF included).
CapitalForm capitalOf(char32_t code);

} // namespace ticker::case_table
