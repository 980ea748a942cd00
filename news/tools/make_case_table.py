"""Writes the capital letters' table of the headline (news/case_table_data.cpp): Unicode's full
upper-case mapping of every code point, as this Python's unicodedata knows it. str.upper() is
that mapping: the simple mappings of UnicodeData.txt with SpecialCasing.txt's unconditional
ones over them ("\u00df" to "SS", "\ufb01" to "FI"), none of its language-bound or
context-bound ones.

Usage: python3 make_case_table.py [OUTPUT]   (default: the table next to this folder)

The table is two lists, each sorted by code point:
* runs of code points whose capital is one code point at a fixed distance, taking every
  code point or every second one from the first to the last of the run;
* the code points whose capital is two or three code points.
"""

import os
import sys
import unicodedata

SURROGATES = range(0xD800, 0xE000)
MAX_EXPANSION = 3


def capitals():
    """(simple, expansions): [(code point, capital)] and [(code point, [capitals])], in
    code-point order, for every code point that changes."""
    simple = []
    expansions = []
    for code in range(0x110000):
        if code in SURROGATES:
            continue
        upper = chr(code).upper()
        if upper == chr(code):
            continue
        if len(upper) == 1:
            simple.append((code, ord(upper)))
        else:
            expansions.append((code, [ord(c) for c in upper]))
    return simple, expansions


def runs_of(simple):
    """[first, last, distance, step]: each run of code points at a fixed step whose capitals
    lie at one distance from them."""
    runs = []
    for code, upper in simple:
        distance = upper - code
        if runs:
            first, last, run_distance, step = runs[-1]
            gap = code - last
            extends = gap == step if first != last else gap in (1, 2)
            if run_distance == distance and extends:
                runs[-1] = [first, code, distance, gap]
                continue
        runs.append([code, code, distance, 1])
    return runs


def check(simple, expansions, runs):
    """The runs give back every simple capital and nothing else."""
    from_runs = {}
    for first, last, distance, step in runs:
        for code in range(first, last + 1, step):
            from_runs[code] = code + distance
    if from_runs != dict(simple):
        sys.exit("make_case_table: the runs do not give the simple capitals back")
    if any(len(upper) > MAX_EXPANSION for _, upper in expansions):
        sys.exit(f"make_case_table: a capital longer than {MAX_EXPANSION} code points")


def hex_code(code):
    """A code point as C++ writes it here: 0x and at least four capital hex digits."""
    return f"0x{code:04X}"


def table_text(runs, expansions):
    """The source file of the table."""
    lines = [
        "// Written by news/tools/make_case_table.py; do not edit by hand, run it again.",
        f"// Unicode {unicodedata.unidata_version}: UnicodeData.txt's upper-case mappings with "
        "SpecialCasing.txt's",
        "// unconditional ones over them.",
        '#include "news/case_table.h"',
        "",
        "namespace ticker::case_table {",
        "",
        "namespace {",
        "",
        "// clang-format off",
        "constexpr UpperCaseRun kRuns[] = {",
    ]
    for first, last, distance, step in runs:
        lines.append(f"    {{{hex_code(first)}, {hex_code(last)}, {distance}, {step}}},")
    lines += ["};", "", "constexpr UpperCaseExpansion kExpansions[] = {"]
    for code, upper in expansions:
        padded = upper + [0] * (MAX_EXPANSION - len(upper))
        capitals = ", ".join(hex_code(c) for c in padded)
        lines.append(f"    {{{hex_code(code)}, {{{capitals}}}}},")
    lines += [
        "};",
        "// clang-format on",
        "",
        "} // namespace",
        "",
        "const std::span<const UpperCaseRun> upperCaseRuns(kRuns);",
        "const std::span<const UpperCaseExpansion> upperCaseExpansions(kExpansions);",
        "",
        "} // namespace ticker::case_table",
        "",
    ]
    return "\n".join(lines)


def main():
    """Writes the table to the file named on the command line, or to its place in news/."""
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.normpath(os.path.join(here, "..", "case_table_data.cpp"))
    output = sys.argv[1] if len(sys.argv) > 1 else default
    simple, expansions = capitals()
    runs = runs_of(simple)
    check(simple, expansions, runs)
    with open(output, "w", encoding="ascii", newline="\n") as file:
        file.write(table_text(runs, expansions))
    print(f"{output}: Unicode {unicodedata.unidata_version}, {len(runs)} runs, "
          f"{len(expansions)} expansions")


if __name__ == "__main__":
    main()
