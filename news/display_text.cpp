/*
 * Turns a feed's stored bytes into text for display. declaredEncoding reads the encoding named in
 * the XML declaration, and toUtf8 converts bytes from that encoding into UTF-8.
 * decodeCharacterReferences then replaces numeric and named character references with the
 * characters they stand for. displayText chains the last two, and linkToOpen also trims blanks
 * from both ends. Code points 0x80-0x9F, whether they come from Windows-1252 bytes or from any
 * numeric reference, are read through the same Windows-1252 table.
 */
#include "news/display_text.h"

#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace ticker {

namespace {

// The highest Unicode code point; numeric references above it are rejected.
constexpr char32_t kLastCodePoint = 0x10FFFF;

/// Windows-1252's characters at 0x80-0x9F; the five bytes it leaves undefined keep
/// their Latin-1 control characters, as browsers show them.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A reference name, matched case-sensitively, and the code point it stands for.
struct NamedReference {
    std::string_view name;
    char32_t code;
};

/// The HTML 4 named character references, the XML one HTML 4 lacks ("apos"), and the
/// capitalised forms of the XML ones that feeds put in shouted titles.
constexpr NamedReference kNamedReferences[] = {
    {"apos", 39},     {"AMP", 38},       {"QUOT", 34},      {"LT", 60},       {"GT", 62},
    {"quot", 34},     {"amp", 38},       {"lt", 60},        {"gt", 62},       {"nbsp", 160},
    {"iexcl", 161},   {"cent", 162},     {"pound", 163},    {"curren", 164},  {"yen", 165},
    {"brvbar", 166},  {"sect", 167},     {"uml", 168},      {"copy", 169},    {"ordf", 170},
    {"laquo", 171},   {"not", 172},      {"shy", 173},      {"reg", 174},     {"macr", 175},
    {"deg", 176},     {"plusmn", 177},   {"sup2", 178},     {"sup3", 179},    {"acute", 180},
    {"micro", 181},   {"para", 182},     {"middot", 183},   {"cedil", 184},   {"sup1", 185},
    {"ordm", 186},    {"raquo", 187},    {"frac14", 188},   {"frac12", 189},  {"frac34", 190},
    {"iquest", 191},  {"Agrave", 192},   {"Aacute", 193},   {"Acirc", 194},   {"Atilde", 195},
    {"Auml", 196},    {"Aring", 197},    {"AElig", 198},    {"Ccedil", 199},  {"Egrave", 200},
    {"Eacute", 201},  {"Ecirc", 202},    {"Euml", 203},     {"Igrave", 204},  {"Iacute", 205},
    {"Icirc", 206},   {"Iuml", 207},     {"ETH", 208},      {"Ntilde", 209},  {"Ograve", 210},
    {"Oacute", 211},  {"Ocirc", 212},    {"Otilde", 213},   {"Ouml", 214},    {"times", 215},
    {"Oslash", 216},  {"Ugrave", 217},   {"Uacute", 218},   {"Ucirc", 219},   {"Uuml", 220},
    {"Yacute", 221},  {"THORN", 222},    {"szlig", 223},    {"agrave", 224},  {"aacute", 225},
    {"acirc", 226},   {"atilde", 227},   {"auml", 228},     {"aring", 229},   {"aelig", 230},
    {"ccedil", 231},  {"egrave", 232},   {"eacute", 233},   {"ecirc", 234},   {"euml", 235},
    {"igrave", 236},  {"iacute", 237},   {"icirc", 238},    {"iuml", 239},    {"eth", 240},
    {"ntilde", 241},  {"ograve", 242},   {"oacute", 243},   {"ocirc", 244},   {"otilde", 245},
    {"ouml", 246},    {"divide", 247},   {"oslash", 248},   {"ugrave", 249},  {"uacute", 250},
    {"ucirc", 251},   {"uuml", 252},     {"yacute", 253},   {"thorn", 254},   {"yuml", 255},
    {"OElig", 338},   {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},  {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},     {"tilde", 732},    {"Alpha", 913},   {"Beta", 914},
    {"Gamma", 915},   {"Delta", 916},    {"Epsilon", 917},  {"Zeta", 918},    {"Eta", 919},
    {"Theta", 920},   {"Iota", 921},     {"Kappa", 922},    {"Lambda", 923},  {"Mu", 924},
    {"Nu", 925},      {"Xi", 926},       {"Omicron", 927},  {"Pi", 928},      {"Rho", 929},
    {"Sigma", 931},   {"Tau", 932},      {"Upsilon", 933},  {"Phi", 934},     {"Chi", 935},
    {"Psi", 936},     {"Omega", 937},    {"alpha", 945},    {"beta", 946},    {"gamma", 947},
    {"delta", 948},   {"epsilon", 949},  {"zeta", 950},     {"eta", 951},     {"theta", 952},
    {"iota", 953},    {"kappa", 954},    {"lambda", 955},   {"mu", 956},      {"nu", 957},
    {"xi", 958},      {"omicron", 959},  {"pi", 960},       {"rho", 961},     {"sigmaf", 962},
    {"sigma", 963},   {"tau", 964},      {"upsilon", 965},  {"phi", 966},     {"chi", 967},
    {"psi", 968},     {"omega", 969},    {"thetasym", 977}, {"upsih", 978},   {"piv", 982},
    {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},   {"zwj", 8205},
    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216},
    {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},  {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472}, {"real", 8476},
    {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},   {"rarr", 8594},
    {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},   {"uArr", 8657},
    {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704}, {"part", 8706},
    {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},   {"notin", 8713},
    {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},  {"lowast", 8727},
    {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},    {"and", 8743},
    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},    {"there4", 8756},
    {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},     {"equiv", 8801},
    {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},    {"nsub", 8836},
    {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855}, {"perp", 8869},
    {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830}};

/// The character a numeric reference's digits (after "&#") stand for; nothing when
/// they are not digits of their base or name no character a document may hold.
std::optional<char32_t> numericReference(std::string_view digits) {
    int base = 10;
    // An 'x' or 'X' right after "&#" selects hexadecimal; "&#x;" leaves no digits and is rejected
    // below.
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    // Digits accumulate most significant first: "x1F" gives 1 * 16 + 15 = 31.
    char32_t code = 0;
    // ASCII digits only, whatever the C library's locale takes for a digit.
    for (const char c : digits) {
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        code = code * static_cast<char32_t>(base) + static_cast<char32_t>(value);
        // Checked after every digit, so `code` never exceeds 0x10FFFF before the next
        // multiplication and cannot overflow char32_t. "x110000" fails at its last digit, and
        // leading zeros cost nothing.
        if (code > kLastCodePoint) {
            return std::nullopt;
        }
    }
    // What XML does not let a document hold: control characters other than the
    // blanks, surrogates, and the two non-characters at the end of the first plane.
    const bool controlCharacter = code < 0x20 && code != '\t' && code != '\n' && code != '\r';
    // "&#0;" and "&#27;" are rejected, while "&#9;", "&#10;" and "&#13;" pass.
    if (controlCharacter || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF) {
        return std::nullopt;
    }
    // The Windows-1252 reading applies whatever the feed's encoding: "&#150;" looks up index 150 -
    // 128 = 22.
    if (code >= 0x80 && code <= 0x9F) {
        return kWindows1252High[code - 0x80];
    }
    return code;
}

// Linear search for an exact match. "AMP" resolves only because it is listed; "Amp" does not, and
// the reference stays as text.
std::optional<char32_t> namedReference(std::string_view name) {
    const auto* found =
        std::find_if(std::begin(kNamedReferences), std::end(kNamedReferences),
                     [&](const NamedReference& reference) { return reference.name == name; });
    if (found == std::end(kNamedReferences)) {
        return std::nullopt;
    }
    return found->code;
}

/// The longest reference name or number the decoder looks for its semicolon in.
constexpr std::size_t kLongestReference = 32;

// ASCII whitespace, tested without the C library's locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

// The byte order mark and leading blanks are skipped, and "<?xml" must come next. Blanks are
// allowed around '=', and the quoted name is lower-cased and looked up among the aliases. A
// missing declaration, attribute, '=', quote or known name each give UTF-8, XML's default.
FeedEncoding declaredEncoding(std::string_view feed) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (feed.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        feed.remove_prefix(kByteOrderMark.size());
    }
    while (!feed.empty() && isBlank(feed.front())) {
        feed.remove_prefix(1);
    }
    if (feed.substr(0, 5) != "<?xml") {
        return FeedEncoding::Utf8;
    }
    // Without "?>", find gives npos and the whole rest of the feed is searched.
    const std::string_view declaration = feed.substr(0, feed.find("?>"));
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) {
        return FeedEncoding::Utf8;
    }
    // Eight is the length of "encoding", so `at` starts just past the key.
    std::size_t at = key + 8;
    while (at < declaration.size() && isBlank(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || declaration[at] != '=') {
        return FeedEncoding::Utf8;
    }
    ++at;
    while (at < declaration.size() && isBlank(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return FeedEncoding::Utf8;
    }
    const char quote = declaration[at++];
    const std::size_t end = declaration.find(quote, at);
    // With no closing quote, the name is empty and matches no alias.
    std::string name(declaration.substr(at, end == std::string_view::npos ? 0 : end - at));
    // ASCII-only lower-casing, so "ISO-8859-1" matches "iso-8859-1" whatever the locale.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });

    struct Alias {
        std::string_view name;
        FeedEncoding encoding;
    };
    // ASCII names map to Latin-1: ASCII bytes read the same either way, and any high byte still
    // becomes one character.
    static constexpr Alias kAliases[] = {
        {"iso-8859-1", FeedEncoding::Latin1},        {"iso8859-1", FeedEncoding::Latin1},
        {"iso_8859-1", FeedEncoding::Latin1},        {"latin1", FeedEncoding::Latin1},
        {"latin-1", FeedEncoding::Latin1},           {"l1", FeedEncoding::Latin1},
        {"us-ascii", FeedEncoding::Latin1},          {"ascii", FeedEncoding::Latin1},
        {"windows-1252", FeedEncoding::Windows1252}, {"cp1252", FeedEncoding::Windows1252},
        {"x-cp1252", FeedEncoding::Windows1252},
    };
    for (const Alias& alias : kAliases) {
        if (alias.name == name) {
            return alias.encoding;
        }
    }
    return FeedEncoding::Utf8;
}

// In UTF-8 mode, each sequence that utf8CharacterLength accepts (a non-zero length) is copied
// whole. A byte it rejects is taken as the Latin-1 character of that value, so a stray 0xE9
// becomes U+00E9. The other encodings convert byte by byte.
std::string toUtf8(std::string_view bytes, FeedEncoding encoding) {
    std::string out;
    // Room for growth: every byte from 0x80 up takes two or three bytes in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 4);
    while (!bytes.empty()) {
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (encoding == FeedEncoding::Utf8) {
            if (const std::size_t length = utf8CharacterLength(bytes); length > 0) {
                out.append(bytes.substr(0, length));
                bytes.remove_prefix(length);
                continue;
            }
        }
        // Windows-1252 differs from Latin-1 only in 0x80-0x9F; every other byte's value is its
        // code point.
        if (encoding == FeedEncoding::Windows1252 && byte >= 0x80 && byte <= 0x9F) {
            appendUtf8(out, kWindows1252High[byte - 0x80]);
        } else {
            appendUtf8(out, byte);
        }
        bytes.remove_prefix(1);
    }
    return out;
}

// Scans byte by byte, which works in UTF-8 because '&' and ';' never occur inside a multi-byte
// sequence. An '&' that starts no valid reference is kept as it is, and the scan goes on from the
// next byte, so "&foo;" and "&#xZZ;" pass through unchanged.
std::string decodeCharacterReferences(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (utf8[i] != '&') {
            out += utf8[i++];
            continue;
        }
        // "&&" collapses to a single '&' before any reference is looked for.
        if (utf8.substr(i, 2) == "&&") {
            out += '&';
            i += 2;
            continue;
        }
        // The semicolon must fall within kLongestReference + 1 bytes after the '&': a body of up
        // to 32 bytes, then ';'.
        const std::string_view rest = utf8.substr(i + 1, kLongestReference + 1);
        const std::size_t semicolon = rest.find(';');
        std::optional<char32_t> code;
        if (semicolon != std::string_view::npos) {
            const std::string_view body = rest.substr(0, semicolon);
            // "#x41" goes to numericReference as "x41"; any body not starting with '#' is looked
            // up by name.
            code = (!body.empty() && body[0] == '#') ? numericReference(body.substr(1))
                                                     : namedReference(body);
        }
        if (!code) {
            out += '&';
            ++i;
            continue;
        }
        appendUtf8(out, *code);
        // Skips the '&', the body and the ';': for "&amp;x", the semicolon is at 3 and i advances
        // by 5 to 'x'.
        i += semicolon + 2;
    }
    return out;
}

// Conversion must come first: references emit UTF-8, and running toUtf8 afterwards in a
// single-byte encoding would encode those bytes a second time.
std::string displayText(std::string_view stored, FeedEncoding encoding) {
    return decodeCharacterReferences(toUtf8(stored, encoding));
}

// Trimming happens after decoding, so blanks written as references, such as "&#10;", are trimmed
// too.
std::string linkToOpen(std::string_view stored, FeedEncoding encoding) {
    const std::string link = displayText(stored, encoding);
    const auto first = std::find_if_not(link.begin(), link.end(), isBlank);
    const auto last = std::find_if_not(link.rbegin(), link.rend(), isBlank).base();
    // For an all-blank or empty link, `first` is the end and `last` the beginning, so an empty
    // string comes back.
    return first < last ? std::string(first, last) : std::string();
}

} // namespace ticker
