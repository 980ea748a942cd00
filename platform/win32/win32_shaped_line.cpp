#include "platform/win32/win32_shaped_line.h"

#include "platform/win32/win32_fonts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>

namespace ticker {

namespace {

/// Uniscribe's tables for one font, kept as long as the font (the process's life).
SCRIPT_CACHE& cacheOf(HFONT font) {
    static std::map<HFONT, SCRIPT_CACHE> caches;
    return caches[font];
}

/// Selects a font into a device context for as long as it lives.
class SelectedFont {
  public:
    SelectedFont(HDC dc, HFONT font) : dc_(dc), before_(::SelectObject(dc, font)) {}
    ~SelectedFont() { ::SelectObject(dc_, before_); }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

  private:
    HDC dc_;
    HGDIOBJ before_;
};

/// The code point that starts at `chars[i]`; a lone surrogate stands for itself.
char32_t codePointAt(std::wstring_view chars, std::size_t i) {
    const wchar_t c = chars[i];
    if (IS_HIGH_SURROGATE(c) && i + 1 < chars.size() && IS_LOW_SURROGATE(chars[i + 1])) {
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
               (static_cast<char32_t>(chars[i + 1]) - 0xDC00);
    }
    return c;
}

bool isVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

/// Whether `c` has no look of its own: Unicode's default-ignorable code points (joiners,
/// direction marks, variation selectors, tags and the like) and the control characters.
bool hasNoLook(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range kIgnorable[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    return control || std::any_of(std::begin(kIgnorable), std::end(kIgnorable),
                                  [c](const Range& r) { return c >= r.first && c <= r.last; });
}

/// `text` without its variation selectors: GDI draws the one form of a character that a face
/// has, and a face without the selector would show it as a missing glyph.
std::wstring withoutVariationSelectors(std::wstring_view text) {
    std::wstring kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        const std::size_t length = c > 0xFFFF ? 2 : 1;
        if (!isVariationSelector(c)) {
            kept.append(text.substr(i, length));
        }
        i += length;
    }
    return kept;
}

/// `text` in Unicode's composed form (NFC): a letter and the accent that follows it become the
/// accented letter where Unicode has one, which every face that has both draws as its designer
/// placed it. Shaping would otherwise put a combining mark where the face's mark positioning
/// puts it, which not every shaping engine reads for every script. Text that cannot be
/// composed stays as it is.
std::wstring composed(std::wstring text) {
    if (text.empty()) {
        return text;
    }
    const int length = static_cast<int>(text.size());
    int room = ::NormalizeString(NormalizationC, text.data(), length, nullptr, 0);
    for (int attempt = 0; attempt < 4 && room > 0; ++attempt) {
        std::wstring out(static_cast<std::size_t>(room), L'\0');
        const int made = ::NormalizeString(NormalizationC, text.data(), length, out.data(), room);
        if (made > 0) {
            out.resize(static_cast<std::size_t>(made));
            return out;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        room = -made;
    }
    return text;
}

/// The types of `text`'s characters of the kind `kind` (CT_CTYPE2, CT_CTYPE3), one for each
/// UTF-16 unit; none when there are none or Windows cannot tell.
std::vector<WORD> characterTypes(DWORD kind, std::wstring_view text) {
    std::vector<WORD> types(text.size());
    if (text.empty() ||
        !::GetStringTypeW(kind, text.data(), static_cast<int>(text.size()), types.data())) {
        return {};
    }
    return types;
}

/// Whether `text` is a right-to-left paragraph: its first strong character (a letter of a
/// script with a direction) is of a right-to-left one. Characters beyond the basic plane
/// count as neutral.
bool isRightToLeftParagraph(std::wstring_view text) {
    const std::vector<WORD> types = characterTypes(CT_CTYPE2, text);
    if (types.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IS_SURROGATE_PAIR(text[i], i + 1 < text.size() ? text[i + 1] : 0) ||
            IS_LOW_SURROGATE(text[i])) {
            continue;
        }
        if (types[i] == C2_LEFTTORIGHT) {
            return false;
        }
        if (types[i] == C2_RIGHTTOLEFT) {
            return true;
        }
    }
    return false;
}

std::wstring faceOf(HFONT font) {
    LOGFONTW made{};
    ::GetObjectW(font, sizeof made, &made);
    return made.lfFaceName;
}

/// A buffer that Uniscribe fills or reads, with room to spare on both sides of it. Some
/// implementations of the positioning of marks (on a letter, a ligature or another mark) read
/// the glyph, advance and offset next to a mark without checking that there is one: in a
/// right-to-left run that begins with a mark, the one after its last glyph. Beyond the buffer
/// that read would take what the heap holds there for a glyph; with this room it reads zeros,
/// glyph 0 (the missing glyph), which no positioning covers. (The read before the first glyph,
/// for a left-to-right run, is kept from happening: `shape`.)
template <typename T> class GuardedBuffer {
  public:
    explicit GuardedBuffer(std::size_t size) : items_(size + 2 * kRoom, T{}), size_(size) {}
    T* data() { return items_.data() + kRoom; }
    /// The first `count` items, without the room around them.
    std::vector<T> first(std::size_t count) const {
        const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(kRoom);
        return std::vector<T>(begin, begin + static_cast<std::ptrdiff_t>(std::min(count, size_)));
    }

  private:
    static constexpr std::size_t kRoom = 8;
    std::vector<T> items_;
    std::size_t size_;
};

/// One piece of text shaped and placed in one font.
struct Shaping {
    HRESULT result = E_FAIL;
    SCRIPT_ANALYSIS analysis{};
    /// In the order drawn, left to right.
    std::vector<WORD> glyphs;
    /// For each character, the first glyph of its cluster (Uniscribe's logical clusters).
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attributes;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    WORD missingGlyph = 0;
    WORD blankGlyph = 0;
};

Shaping shapeRun(HDC dc, HFONT font, std::wstring_view chars, const SCRIPT_ANALYSIS& analysis) {
    Shaping s;
    s.analysis = analysis;
    const SelectedFont selected(dc, font);
    SCRIPT_CACHE& cache = cacheOf(font);
    SCRIPT_FONTPROPERTIES properties{};
    properties.cBytes = sizeof properties;
    s.result = ::ScriptGetFontProperties(dc, &cache, &properties);
    if (FAILED(s.result)) {
        return s;
    }
    s.missingGlyph = properties.wgDefault;
    s.blankGlyph = properties.wgBlank;
    const int length = static_cast<int>(chars.size());
    GuardedBuffer<WORD> clusters(chars.size());
    // Room for the glyphs, as Uniscribe suggests, more when a script needs it.
    int capacity = length * 3 / 2 + 16;
    int count = 0;
    // What ScriptShape leaves past the glyphs it made is the buffers' zeros: the room that
    // ScriptPlace may read.
    GuardedBuffer<WORD> glyphs(static_cast<std::size_t>(capacity));
    GuardedBuffer<SCRIPT_VISATTR> attributes(static_cast<std::size_t>(capacity));
    for (;;) {
        s.result = ::ScriptShape(dc, &cache, chars.data(), length, capacity, &s.analysis,
                                 glyphs.data(), clusters.data(), attributes.data(), &count);
        if (s.result != E_OUTOFMEMORY || capacity > 8 * length + 64) {
            break;
        }
        capacity *= 2;
        glyphs = GuardedBuffer<WORD>(static_cast<std::size_t>(capacity));
        attributes = GuardedBuffer<SCRIPT_VISATTR>(static_cast<std::size_t>(capacity));
    }
    if (FAILED(s.result)) {
        return s;
    }
    const auto n = static_cast<std::size_t>(count);
    GuardedBuffer<int> advances(n);
    GuardedBuffer<GOFFSET> offsets(n);
    ABC extent{};
    s.result = ::ScriptPlace(dc, &cache, glyphs.data(), count, attributes.data(), &s.analysis,
                             advances.data(), offsets.data(), &extent);
    s.glyphs = glyphs.first(n);
    s.attributes = attributes.first(n);
    s.clusters = clusters.first(chars.size());
    s.advances = advances.first(n);
    s.offsets = offsets.first(n);
    return s;
}

/// How many characters at the start of `chars` are marks that combine with a character before
/// them (accents, vowel points, vowel signs).
std::size_t leadingMarks(std::wstring_view chars) {
    const std::vector<WORD> types = characterTypes(CT_CTYPE3, chars);
    std::size_t n = 0;
    while (n < types.size() && (types[n] & (C3_NONSPACING | C3_DIACRITIC | C3_VOWELMARK)) != 0) {
        ++n;
    }
    return n;
}

/// `first` followed by `second`, as one shaping of the two pieces' characters in a row.
Shaping joined(Shaping first, const Shaping& second) {
    const auto glyphs = static_cast<WORD>(first.glyphs.size());
    for (const WORD cluster : second.clusters) {
        first.clusters.push_back(static_cast<WORD>(cluster + glyphs));
    }
    first.glyphs.insert(first.glyphs.end(), second.glyphs.begin(), second.glyphs.end());
    first.attributes.insert(first.attributes.end(), second.attributes.begin(),
                            second.attributes.end());
    first.advances.insert(first.advances.end(), second.advances.begin(), second.advances.end());
    first.offsets.insert(first.offsets.end(), second.offsets.begin(), second.offsets.end());
    first.analysis = second.analysis;
    return first;
}

/// `chars` shaped and placed in `font`. Marks that a left-to-right piece begins with have no
/// letter of theirs to sit on (a lone accent after a piece of another script, as a garbled
/// feed brings): they are shaped on their own, as characters of no script, without the
/// font's positioning of marks. Uniscribe's implementations differ in how the positioning of a
/// mark copes with no glyph before it: one reads far before the start of the glyphs, out of
/// the process's memory, and the process ends.
Shaping shape(HDC dc, HFONT font, std::wstring_view chars, const SCRIPT_ANALYSIS& analysis) {
    const std::size_t marks = analysis.fRTL ? 0 : leadingMarks(chars);
    if (marks == 0) {
        return shapeRun(dc, font, chars, analysis);
    }
    SCRIPT_ANALYSIS plain = analysis;
    plain.eScript = SCRIPT_UNDEFINED;
    Shaping lone = shapeRun(dc, font, chars.substr(0, marks), plain);
    if (FAILED(lone.result) || marks == chars.size()) {
        return lone;
    }
    const Shaping rest = shapeRun(dc, font, chars.substr(marks), analysis);
    if (FAILED(rest.result)) {
        return rest;
    }
    return joined(std::move(lone), rest);
}

/// What the font shows of a character of a shaping, or of a glyph.
enum class Look : std::uint8_t {
    Drawn,     ///< a glyph of its own
    Missing,   ///< the missing glyph, for a character that should have a look
    Invisible, ///< a character without a look of its own, in a cluster of such only
};

/// The look of each character and each glyph of a shaping.
struct Looks {
    std::vector<Look> characters;
    std::vector<Look> glyphs;

    bool any(Look look) const {
        return std::find(characters.begin(), characters.end(), look) != characters.end();
    }
};

/// The looks of `s`, cluster by cluster: a cluster that shows the missing glyph lacks its
/// characters, unless none of them has a look of its own.
Looks looksOf(const Shaping& s, std::wstring_view chars) {
    const std::size_t n = chars.size();
    Looks looks{std::vector<Look>(n, Look::Drawn), std::vector<Look>(s.glyphs.size(), Look::Drawn)};
    const auto invisible = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!IS_LOW_SURROGATE(chars[i]) && !hasNoLook(codePointAt(chars, i))) {
                return false;
            }
        }
        return true;
    };
    if (FAILED(s.result)) {
        // The font has nothing of the script (USP_E_SCRIPT_NOT_IN_FONT) or shaping failed.
        std::fill(looks.characters.begin(), looks.characters.end(),
                  invisible(0, n) ? Look::Invisible : Look::Missing);
        return looks;
    }
    // A cluster is the run of characters whose first glyph is the same; its glyphs run from
    // that one to the next cluster's first, rightwards in a left-to-right run and leftwards in
    // a right-to-left one, whose glyphs stand in the order drawn.
    std::vector<WORD> firsts(s.clusters.begin(), s.clusters.end());
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    const auto glyph = [&s](std::size_t g) {
        return s.glyphs.begin() + static_cast<std::ptrdiff_t>(g);
    };
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        while (end < n && s.clusters[end] == s.clusters[i]) {
            ++end;
        }
        const WORD first = s.clusters[i];
        std::size_t from = first;
        std::size_t to = first + 1u;
        const auto at = std::lower_bound(firsts.begin(), firsts.end(), first);
        if (s.analysis.fRTL) {
            from = at == firsts.begin() ? 0u : *(at - 1) + 1u;
        } else {
            to = at + 1 == firsts.end() ? s.glyphs.size() : *(at + 1);
        }
        to = std::min(to, s.glyphs.size());
        from = std::min(from, to);
        const bool showsMissing = std::find(glyph(from), glyph(to), s.missingGlyph) != glyph(to);
        const Look look = invisible(i, end) ? Look::Invisible
                          : showsMissing    ? Look::Missing
                                            : Look::Drawn;
        std::fill(looks.characters.begin() + static_cast<std::ptrdiff_t>(i),
                  looks.characters.begin() + static_cast<std::ptrdiff_t>(end), look);
        std::fill(looks.glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                  looks.glyphs.begin() + static_cast<std::ptrdiff_t>(to), look);
        i = end;
    }
    return looks;
}

/// What one line's shaping makes: its runs in the order read, and whether a character shows
/// the missing glyph.
struct Shaped {
    HFONT lineFont = nullptr;
    /// The line font's face, which no fallback repeats.
    std::wstring lineFace;
    std::vector<GlyphRun> runs;
    bool missing = false;
};

/// Keeps `shaped` as a run of `font` at `level` in `line`.
void takeRun(const Shaping& shaped, HFONT font, const Looks& looks, BYTE level, Shaped& line) {
    GlyphRun run{font, level, shaped.glyphs, shaped.advances, shaped.offsets};
    // A character without a look shows nothing, not the missing glyph.
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        if (looks.glyphs[g] == Look::Invisible && run.glyphs[g] == shaped.missingGlyph) {
            run.glyphs[g] = shaped.blankGlyph;
            run.advances[g] = 0;
        }
    }
    line.missing = line.missing || looks.any(Look::Missing);
    line.runs.push_back(std::move(run));
}

/// Shapes `chars`, of one item of one script and direction, into `line` in the order read:
/// in the `candidate`-th font of the fallback chain where it has them.
void shapeItem(HDC dc, std::wstring_view chars, const SCRIPT_ANALYSIS& analysis,
               std::size_t candidate, Shaped& line) {
    // Candidate 0 is the line's own font, candidate k the k-th installed fallback face; past
    // the last face, the line's own font shows its missing glyph for what no face has.
    const std::vector<std::wstring>& faces = installedFallbackFaces();
    if (candidate > faces.size()) {
        Shaping plain = shape(dc, line.lineFont, chars, analysis);
        if (FAILED(plain.result)) {
            // A script the font does not know at all: its characters one by one.
            SCRIPT_ANALYSIS undefined = analysis;
            undefined.eScript = SCRIPT_UNDEFINED;
            plain = shape(dc, line.lineFont, chars, undefined);
        }
        if (SUCCEEDED(plain.result)) {
            takeRun(plain, line.lineFont, looksOf(plain, chars), analysis.s.uBidiLevel, line);
        }
        return;
    }
    if (candidate > 0 && ::CompareStringOrdinal(faces[candidate - 1].c_str(), -1,
                                                line.lineFace.c_str(), -1, TRUE) == CSTR_EQUAL) {
        shapeItem(dc, chars, analysis, candidate + 1, line);
        return;
    }
    const HFONT font =
        candidate == 0 ? line.lineFont : fallbackFont(line.lineFont, faces[candidate - 1]);
    const Shaping s = shape(dc, font, chars, analysis);
    const Looks looks = looksOf(s, chars);
    if (SUCCEEDED(s.result) && !looks.any(Look::Missing)) {
        takeRun(s, font, looks, analysis.s.uBidiLevel, line);
        return;
    }
    if (FAILED(s.result) || !looks.any(Look::Drawn)) {
        shapeItem(dc, chars, analysis, candidate + 1, line);
        return;
    }
    // Some clusters the font has, some it lacks: the ones it has keep it (shaped again on
    // their own, a smaller piece each time), the others ask the next faces.
    for (std::size_t i = 0; i < chars.size();) {
        const bool lacking = looks.characters[i] == Look::Missing;
        std::size_t end = i;
        while (end < chars.size() && (looks.characters[end] == Look::Missing) == lacking) {
            ++end;
        }
        shapeItem(dc, chars.substr(i, end - i), analysis, lacking ? candidate + 1 : candidate,
                  line);
        i = end;
    }
}

} // namespace

ShapedLine::ShapedLine(HDC dc, HFONT font, std::wstring_view text) {
    {
        const SelectedFont selected(dc, font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ascent_ = metrics.tmAscent;
    }
    const std::wstring chars = composed(withoutVariationSelectors(text));
    if (chars.empty()) {
        return;
    }
    rightToLeft_ = isRightToLeftParagraph(chars);
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    state.uBidiLevel = rightToLeft_ ? 1 : 0;
    std::vector<SCRIPT_ITEM> items(chars.size() + 2);
    int count = 0;
    HRESULT itemized = E_OUTOFMEMORY;
    while (itemized == E_OUTOFMEMORY && items.size() <= 2 * chars.size() + 16) {
        itemized = ::ScriptItemize(chars.data(), static_cast<int>(chars.size()),
                                   static_cast<int>(items.size()) - 1, &control, &state,
                                   items.data(), &count);
        if (itemized == E_OUTOFMEMORY) {
            items.resize(items.size() * 2);
        }
    }
    if (FAILED(itemized)) {
        return;
    }
    Shaped logical{font, faceOf(font), {}, false};
    const std::wstring_view all(chars);
    for (int i = 0; i < count; ++i) {
        const auto begin = static_cast<std::size_t>(items[i].iCharPos);
        const auto end = static_cast<std::size_t>(items[i + 1].iCharPos);
        shapeItem(dc, all.substr(begin, end - begin), items[i].a, 0, logical);
    }
    // The runs in the order the bidirectional algorithm shows them, left to right.
    std::vector<BYTE> levels;
    for (const GlyphRun& run : logical.runs) {
        levels.push_back(run.level);
    }
    std::vector<int> visualToLogical(logical.runs.size());
    std::iota(visualToLogical.begin(), visualToLogical.end(), 0);
    if (!logical.runs.empty()) {
        ::ScriptLayout(static_cast<int>(logical.runs.size()), levels.data(), visualToLogical.data(),
                       nullptr);
    }
    for (const int index : visualToLogical) {
        GlyphRun& run = logical.runs[static_cast<std::size_t>(index)];
        width_ = std::accumulate(run.advances.begin(), run.advances.end(), width_);
        runs_.push_back(std::move(run));
    }
    missing_ = logical.missing;
}

void ShapedLine::draw(HDC dc, int left, int top) const {
    const UINT alignment = ::SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    const HGDIOBJ before = ::GetCurrentObject(dc, OBJ_FONT);
    const int baseline = top + ascent_;
    int pen = left;
    for (const GlyphRun& run : runs_) {
        ::SelectObject(dc, run.font);
        const std::size_t n = run.glyphs.size();
        for (std::size_t i = 0; i < n;) {
            const GOFFSET& offset = run.offsets[i];
            if (offset.du != 0 || offset.dv != 0) {
                // A glyph moved from its place (a mark on its letter), drawn on its own; an
                // offset upwards is a positive dv.
                ::ExtTextOutW(dc, pen + offset.du, baseline - offset.dv, ETO_GLYPH_INDEX, nullptr,
                              reinterpret_cast<const wchar_t*>(&run.glyphs[i]), 1, nullptr);
                pen += run.advances[i];
                ++i;
                continue;
            }
            // The glyphs in their places up to the next moved one, in one call.
            std::size_t end = i;
            while (end < n && run.offsets[end].du == 0 && run.offsets[end].dv == 0) {
                ++end;
            }
            ::ExtTextOutW(dc, pen, baseline, ETO_GLYPH_INDEX, nullptr,
                          reinterpret_cast<const wchar_t*>(&run.glyphs[i]),
                          static_cast<UINT>(end - i), &run.advances[i]);
            pen = std::accumulate(run.advances.begin() + static_cast<std::ptrdiff_t>(i),
                                  run.advances.begin() + static_cast<std::ptrdiff_t>(end), pen);
            i = end;
        }
    }
    ::SelectObject(dc, before);
    ::SetTextAlign(dc, alignment);
}

} // namespace ticker
