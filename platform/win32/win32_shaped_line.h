#pragma once

#include "platform/win32/win32_api.h"

#include <usp10.h>

#include <string_view>
#include <vector>

namespace ticker {

/// Glyphs of one font and one direction, as a line draws them.
struct GlyphRun {
    HFONT font = nullptr;
    /// The embedding level of the bidirectional algorithm: odd is right to left.
    BYTE level = 0;
    /// The glyphs in the order drawn, left to right, each with its advance and its offset from
    /// its place (a mark moved onto its letter).
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
};

/// One line of text as the system's script shaping (Uniscribe) lays it out in one of the
/// program's fonts: composed (a letter and its combining accent as the accented letter, where
/// Unicode has one), split into runs of one script and direction, each shaped (ligatures,
/// conjuncts, the joining forms of Arabic, marks placed on their letters) in the font or, for
/// the characters that font lacks, in the first installed fallback face that has them
/// (`installedFallbackFaces`), and the runs put in the order the eye reads them by the
/// bidirectional algorithm. A line whose first letter is of a right-to-left script (Hebrew,
/// Arabic ...) is a right-to-left paragraph: it reads from the right, and the punctuation
/// that ends it stands at its left end. Characters that no face has are drawn as the font's
/// missing glyph; the characters that have no look of their own (variation selectors, joiners,
/// direction marks, control characters) draw nothing.
///
/// The text measurer and the bar's canvas both lay out text through this, so the width the
/// layout works with is the width drawn. User-interface thread.
class ShapedLine {
  public:
    /// Lays out `text` in `font` for `dc`, whose selected font it leaves as it was. `font` is
    /// one that lives until the process ends (`programFont`, `viewFont`): the layout's caches
    /// are kept by font.
    ShapedLine(HDC dc, HFONT font, std::wstring_view text);

    /// The advance of the whole line, in the device's units: where text drawn after it would
    /// start.
    int width() const { return width_; }
    /// Whether the line is a right-to-left paragraph.
    bool rightToLeft() const { return rightToLeft_; }
    /// The line's runs, left to right: each in `font` or in a fallback face.
    const std::vector<GlyphRun>& runs() const { return runs_; }
    /// Whether a character of the line is drawn as a missing glyph: no installed face has it.
    bool hasMissingGlyphs() const { return missing_; }

    /// Draws the line on `dc` in its text colour, with no background, its left end at `left`
    /// and the top of `font`'s character cell at `top` (every run on the font's baseline).
    void draw(HDC dc, int left, int top) const;

  private:
    int ascent_ = 0;
    int width_ = 0;
    bool rightToLeft_ = false;
    bool missing_ = false;
    std::vector<GlyphRun> runs_;
};

} // namespace ticker
