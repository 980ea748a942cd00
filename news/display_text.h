#pragma once

#include <string>
#include <string_view>

namespace ticker {

/// The character encodings a feed may declare that the ticker reads. The store and
/// `news.txt` keep the feed's bytes as they came; text is decoded only to be shown.
enum class FeedEncoding {
    Utf8,
    Latin1,      ///< ISO-8859-1 (and plain ASCII)
    Windows1252, ///< Latin-1 with printable characters in 0x80-0x9F
};

/// The encoding that the feed's XML declaration names (`<?xml ... encoding="..."?>` at
/// its start); UTF-8 when it names none or one the ticker does not know.
FeedEncoding declaredEncoding(std::string_view feed);

/// `bytes` of `encoding` as UTF-8. In UTF-8 text, a byte that does not belong to a
/// well-formed character is taken as Latin-1, so nothing turns into a replacement mark.
std::string toUtf8(std::string_view bytes, FeedEncoding encoding);

/// Decodes the character references of UTF-8 text: numeric ones (`&#8217;`,
/// `&#x2019;`; 128-159 as the Windows-1252 characters browsers show for them), the
/// five XML entities and the HTML 4 named ones. A reference that is unknown,
/// malformed (no closing semicolon) or beyond Unicode stays as written. "&&", which
/// the headline store keeps for one ampersand, becomes one ampersand; a lone "&"
/// stays. Scans once: a reference that decoding forms is not decoded again.
std::string decodeCharacterReferences(std::string_view utf8);

/// Stored feed text as a person reads it: in UTF-8, its references decoded.
std::string displayText(std::string_view stored, FeedEncoding encoding);

/// A stored link as the browser must get it: its references decoded ("&#038;",
/// "&amp;" and the store's "&&" each one ampersand), blanks at either end removed.
std::string linkToOpen(std::string_view stored, FeedEncoding encoding);

} // namespace ticker
