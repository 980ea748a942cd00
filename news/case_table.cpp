/*
 * Finds a code point's full upper-case form in two tables sorted by code point. The expansion
 * table, searched first by binary search, gives multi-code-point capitals. Otherwise the run with
 * the greatest start at or before the code point applies, if the code point is in its range and on
 * its step. Any other code point is its own capital.
 */
#include "news/case_table.h"

#include <algorithm>

namespace ticker::case_table {

CapitalForm capitalOf(char32_t code) {
    const auto expansion = std::lower_bound(
        upperCaseExpansions.begin(), upperCaseExpansions.end(), code,
        [](const UpperCaseExpansion& entry, char32_t wanted) { return entry.code < wanted; });
    if (expansion != upperCaseExpansions.end() && expansion->code == code) {
        CapitalForm form{{}, 0};
        // Only the non-zero entries are copied, so `length` equals the number of capitals the
        // entry holds.
        for (const char32_t capital : expansion->capitals) {
            if (capital != 0) {
                form.codes[form.length++] = capital;
            }
        }
        return form;
    }
    // The last run that starts at or before `code`.
    const auto after = std::upper_bound(
        upperCaseRuns.begin(), upperCaseRuns.end(), code,
        [](char32_t wanted, const UpperCaseRun& run) { return wanted < run.first; });
    if (after != upperCaseRuns.begin()) {
        const UpperCaseRun& run = *(after - 1);
        // With first 10, last 20 and step 2, code 14 matches ((14 - 10) % 2 == 0), but 15 and 22
        // do not.
        if (code <= run.last && (code - run.first) % run.step == 0) {
            return {{static_cast<char32_t>(static_cast<std::int64_t>(code) + run.distance)}, 1};
        }
    }
    return {{code}, 1};
}

} // namespace ticker::case_table
