#pragma once

#include <string>
#include <string_view>

namespace ticker {

/// True for an "http:" or "https:" address (the scheme in any letter case): the only
/// addresses the program hands to the browser.
bool isWebAddress(std::string_view target);

/// `address` with every character that an address may not hold as it stands written as
/// %XX, byte by byte, as a browser would send it; what a valid address holds stays as it is,
/// so a browser opens the same page. Both platforms' shells hand web addresses on in this
/// form, whatever the feed put in its link:
/// * ASCII: control characters, the space and `"` `<` `>` `\` `^` `` ` `` `{` `|` `}`, and a
///   `%` that does not start a %XX escape (written %25); existing %XX escapes, the
///   delimiters (`:` `/` `?` `#` `[` `]` `@`) and `!` `$` `&` `'` `(` `)` `*` `+` `,` `;` `=`
///   stay.
/// * Beyond ASCII: a byte that is not part of a well-formed UTF-8 character. A UTF-8
///   character stays as it is (both shells take Unicode, and a non-ASCII host reaches the
///   browser readable, for its own international-name encoding), unless it is one that an
///   internationalised address may not hold or that a reader cannot see: C1 controls,
///   spaces, invisible format and direction controls, private-use characters and
///   noncharacters; those go as the %XX of their UTF-8 bytes.
/// The result is ASCII and well-formed UTF-8 only, and escaping it again changes nothing.
std::string escapedWebAddress(std::string_view address);

} // namespace ticker
