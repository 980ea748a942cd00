// Headlines in the world's scripts, as the bar's canvas draws them and the text measurer
// measures them: every character in a face that has it (no missing-glyph boxes), marks on
// their letters, right-to-left lines read from the right, and widths that are the drawn ones.
// The faces are the free ones the Windows tests install (DejaVu, Droid Sans Fallback, Lohit
// Devanagari, Symbola), which Wine finds among the system's fonts.
#include "platform/win32/win32_bar_canvas.h"
#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_shaped_line.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_text_measurer.h"
#include "tests/win32/bar_window_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::BarPicture;

/// The headline's font, as the presenter asks for it.
const FontSpec kHeadlineFont{"D4 Urodovov", 18, false};
const FontSpec kDescriptionFont{"Arial", 10, false};

constexpr int kPageWidth = 900;
constexpr int kPageHeight = 48;
constexpr int kLeft = 20;
constexpr int kTop = 8;

/// Whether a pixel of black text on white is ink.
bool isInk(const BarPicture& p, int x, int y) {
    const Colour c = p.at(x, y);
    return redOf(c) + greenOf(c) + blueOf(c) < 3 * 128;
}

/// A page of kPageWidth by kPageHeight pixels to draw on, in a device context of its own.
class Page {
  public:
    Page() {
        HDC screen = ::GetDC(nullptr);
        dc_ = ::CreateCompatibleDC(screen);
        bitmap_ = ::CreateCompatibleBitmap(screen, kPageWidth, kPageHeight);
        ::ReleaseDC(nullptr, screen);
        before_ = ::SelectObject(dc_, bitmap_);
    }
    ~Page() {
        ::SelectObject(dc_, before_);
        ::DeleteDC(dc_);
        ::DeleteObject(bitmap_);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    HDC dc() const { return dc_; }
    /// What is drawn on the page: its bitmap is read out of the device context, as it must be.
    BarPicture picture() {
        ::SelectObject(dc_, before_);
        BarPicture picture = test::bitmapPicture(bitmap_);
        ::SelectObject(dc_, bitmap_);
        return picture;
    }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ before_ = nullptr;
};

/// Each piece of text drawn through the bar's canvas, in black on white, its top-left corner at
/// (left, kTop) of a page of its own.
struct Piece {
    int left = kLeft;
    std::string text;
};
BarPicture drawn(const std::vector<Piece>& pieces, const FontSpec& font) {
    Page page;
    {
        Win32BarCanvas canvas(page.dc(), 1.0);
        canvas.fillRect(BarRect{0, 0, kPageWidth, kPageHeight}, kWhite);
        for (const Piece& piece : pieces) {
            canvas.drawText(piece.left, kTop, piece.text, font, rgb(0, 0, 0));
        }
    }
    BarPicture picture = page.picture();
    for (std::uint32_t& p : picture.pixels) {
        p &= 0xFFFFFF;
    }
    return picture;
}

BarPicture drawn(const std::string& text, const FontSpec& font) {
    return drawn(std::vector<Piece>{{kLeft, text}}, font);
}

/// The ink of a picture within its bounding box, row by row.
struct Ink {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<bool> dots;

    bool at(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<Ink> inkOf(const BarPicture& p) {
    int left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (isInk(p, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    Ink ink{left, top, right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            ink.dots.push_back(isInk(p, x, y));
        }
    }
    return ink;
}

/// Where `pattern` stands in `picture` dot for dot, its whole bounding box alike; nothing when
/// nowhere.
std::optional<int> findPattern(const BarPicture& picture, const Ink& pattern) {
    for (int top = 0; top + pattern.height <= picture.height; ++top) {
        for (int left = 0; left + pattern.width <= picture.width; ++left) {
            bool same = true;
            for (int y = 0; same && y < pattern.height; ++y) {
                for (int x = 0; same && x < pattern.width; ++x) {
                    same = isInk(picture, left + x, top + y) == pattern.at(x, y);
                }
            }
            if (same) {
                return left;
            }
        }
    }
    return std::nullopt;
}

/// The missing glyph as the canvas draws it in `font`: a character no face has (an unassigned
/// code point of the Greek block).
Ink missingGlyph(const FontSpec& font) {
    const std::optional<Ink> box = inkOf(drawn("\xcd\xb8", font));
    EXPECT_TRUE(box.has_value()) << "the missing glyph draws something";
    return box.value_or(Ink{});
}

/// The line as the canvas lays it out at the layout's resolution.
ShapedLine shapedLine(const std::string& text, const FontSpec& font) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ShapedLine line(dc, programFont(font), wideText(text));
    ::DeleteDC(dc);
    return line;
}

struct ScriptCase {
    const char* name;
    const char* text;
    bool rightToLeft;
};

const ScriptCase kScripts[] = {
    {"Chinese",
     "\xe4\xb8\xad\xe5\x9b\xbd\xe6\x96\xb0\xe9\x97\xbb\xef\xbc\x9a\xe8\x82\xa1\xe5\xb8"
     "\x82\xe4\xb8\x8a\xe6\xb6\xa8",
     false},
    {"Japanese",
     "\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc\xe3\x82"
     "\xb9\xe3\x80\x81\xe5\x9c\xb0\xe9\x9c\x87",
     false},
    // Emoji beyond the basic plane, one with the selector of the colour form.
    {"emoji", "WEATHER \xe2\x98\x80 \xf0\x9f\x98\x80 \xf0\x9f\x8c\x8d \xe2\x9d\xa4\xef\xb8\x8f",
     false},
    {"Devanagari",
     "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 "
     "\xe0\xa4\xb8\xe0\xa4\xae\xe0\xa4\xbe\xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xb0",
     false},
    {"a combining accent", "CAFE\xcc\x81 OUVERT", false},
    {"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d!", true},
    {"Arabic",
     "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7"
     "\xd9\x84\xd9\x85",
     true},
    {"mixed directions", "NEWS: \xd7\x97\xd7\x93\xd7\xa9\xd7\x95\xd7\xaa 2024 TODAY", false},
    // Characters without a look of their own: a joiner, a direction mark, a tab.
    {"invisible characters", "NEWS\xe2\x80\x8d\tTODAY\xe2\x80\x8f", false},
};

TEST(Win32TextScripts, EveryScriptIsDrawnWithoutMissingGlyphBoxes) {
    for (const FontSpec& font : {kHeadlineFont, kDescriptionFont}) {
        const Ink box = missingGlyph(font);
        for (const ScriptCase& c : kScripts) {
            SCOPED_TRACE(std::string(c.name) + " in " + font.name);
            const BarPicture picture = drawn(c.text, font);
            ASSERT_TRUE(inkOf(picture).has_value());
            const std::optional<int> boxAt = findPattern(picture, box);
            EXPECT_FALSE(boxAt.has_value()) << "a missing-glyph box at x " << boxAt.value_or(0);
            const ShapedLine line = shapedLine(c.text, font);
            EXPECT_FALSE(line.hasMissingGlyphs())
                << "no installed face has these characters; the Windows tests' free faces are "
                   "installed by scripts/install-deps test-windows";
            EXPECT_EQ(line.rightToLeft(), c.rightToLeft);
        }
    }
}

TEST(Win32TextScripts, WhatNoFaceHasShowsTheMissingGlyph) {
    // The other side of the table above: the box is found where it is drawn.
    const Ink box = missingGlyph(kHeadlineFont);
    const BarPicture picture = drawn("NEWS \xcd\xb8 TODAY", kHeadlineFont);
    const std::optional<int> at = findPattern(picture, box);
    ASSERT_TRUE(at.has_value());
    const int before = static_cast<int>(Win32TextMeasurer().measure("NEWS ", kHeadlineFont).width);
    EXPECT_NEAR(*at, kLeft + before, 3) << "after NEWS";
    EXPECT_TRUE(shapedLine("NEWS \xcd\xb8 TODAY", kHeadlineFont).hasMissingGlyphs());
}

TEST(Win32TextScripts, ARightToLeftHeadlineEndsOnTheLeft) {
    // Its last character, the "!", stands at its left end: the headline without it is the
    // headline's right part, dot for dot.
    for (const auto& [name, headline] :
         {std::pair{"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d"},
          std::pair{"Arabic", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84"
                              "\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"}}) {
        SCOPED_TRACE(name);
        const std::string whole = std::string(headline) + "!";
        Win32TextMeasurer measurer;
        const int shift = static_cast<int>(measurer.measure(whole, kHeadlineFont).width -
                                           measurer.measure(headline, kHeadlineFont).width);
        ASSERT_GT(shift, 0);
        const BarPicture withMark = drawn(whole, kHeadlineFont);
        const BarPicture without = drawn(headline, kHeadlineFont);
        int differing = 0;
        for (int y = 0; y < kPageHeight; ++y) {
            for (int x = kLeft; x + shift < kPageWidth; ++x) {
                differing += isInk(withMark, x + shift, y) != isInk(without, x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "the words stand right of the mark";
        bool markOnTheLeft = false;
        for (int y = 0; y < kPageHeight; ++y) {
            for (int x = kLeft; x < kLeft + shift; ++x) {
                markOnTheLeft = markOnTheLeft || isInk(withMark, x, y);
            }
        }
        EXPECT_TRUE(markOnTheLeft);
    }
}

TEST(Win32TextScripts, ACombiningAccentSitsOnItsLetter) {
    Win32TextMeasurer measurer;
    for (const FontSpec& font : {kHeadlineFont, kDescriptionFont}) {
        SCOPED_TRACE(font.name);
        const int before = static_cast<int>(measurer.measure("CAF", font).width);
        const int letter = static_cast<int>(measurer.measure("CAFE", font).width);
        EXPECT_EQ(measurer.measure("CAFE\xcc\x81", font).width, letter) << "no advance of its own";
        // The accent's ink: what the accented word has and the plain one lacks.
        const BarPicture accented = drawn("CAFE\xcc\x81", font);
        const BarPicture plain = drawn("CAFE", font);
        const std::optional<Ink> e = inkOf(drawn(std::vector<Piece>{{kLeft + before, "E"}}, font));
        ASSERT_TRUE(e.has_value());
        int accentDots = 0;
        for (int y = 0; y < kPageHeight; ++y) {
            for (int x = 0; x < kPageWidth; ++x) {
                if (isInk(accented, x, y) && !isInk(plain, x, y)) {
                    ++accentDots;
                    EXPECT_GE(x, e->left - 1) << "at " << x << "," << y;
                    EXPECT_LE(x, e->left + e->width) << "at " << x << "," << y;
                    EXPECT_LT(y, e->top) << "at " << x << "," << y << ": above the E";
                }
            }
        }
        EXPECT_GT(accentDots, 0);
    }
}

TEST(Win32TextScripts, MarksWithoutALetterBeforeThemAreDrawnAndTheProgramGoesOn) {
    // A garbled feed brings marks with nothing to sit on: at the start of a run of their script
    // after a piece of another one. One implementation of Uniscribe's positioning of marks read
    // the glyph before the first for them, far outside the line, and ended the process.
    struct LoneMark {
        const char* name;
        const char* text;
    };
    const LoneMark kLoneMarks[] = {
        {"a Hebrew point before Latin and Syriac", "\xd6\xb6"
                                                   "B\xdc\x98"},
        {"a Hebrew point after a Latin letter", "A\xd6\xb6"
                                                "B\xdc\x98"},
        {"an acute accent first", "\xcc\x81"
                                  "B\xdc\x98"},
        {"a Devanagari vowel sign first", "\xe0\xa4\xbe"
                                          "B\xdc\x98"},
        {"an Arabic vowel mark first", "\xd9\x8e"
                                       "B\xd7\x90"},
        {"a Hebrew point after a space", "NEWS \xd6\xb6 \xdc\x98"},
    };
    Win32TextMeasurer measurer;
    for (const FontSpec& font : {kHeadlineFont, kDescriptionFont}) {
        for (const LoneMark& c : kLoneMarks) {
            SCOPED_TRACE(std::string(c.name) + " in " + font.name);
            const int width = static_cast<int>(measurer.measure(c.text, font).width);
            const std::optional<Ink> ink = inkOf(drawn(c.text, font));
            ASSERT_TRUE(ink.has_value());
            EXPECT_LE(ink->left + ink->width, kLeft + width + 8) << "the ink within the width";
        }
    }
}

TEST(Win32TextScripts, RandomMixturesOfScriptsAndMarksAreLaidOut) {
    // Text as a garbled feed makes it: characters of many scripts, marks, controls, joiners and
    // halves of surrogate pairs, in any order; a fixed seed, so that a failure repeats.
    const std::vector<std::pair<char32_t, char32_t>> kBlocks = {
        {0x20, 0x7E},       {0xA0, 0x24F},    {0x300, 0x36F},   {0x591, 0x5F4},   {0x600, 0x6FF},
        {0x700, 0x74F},     {0x900, 0x97F},   {0xE00, 0xE5B},   {0x1100, 0x11FF}, {0x200B, 0x202E},
        {0x3040, 0x30FF},   {0x4E00, 0x4EFF}, {0xD800, 0xDFFF}, {0xFE00, 0xFE0F}, {0xFB1D, 0xFB4F},
        {0x1F300, 0x1F64F}, {0x0, 0x1F},
    };
    std::uint32_t state = 2026;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    Page page;
    for (int round = 0; round < 2000; ++round) {
        std::wstring text;
        const std::uint32_t length = 1 + next(12);
        for (std::uint32_t i = 0; i < length; ++i) {
            const auto& [first, last] = kBlocks[next(static_cast<std::uint32_t>(kBlocks.size()))];
            const char32_t c = first + next(static_cast<std::uint32_t>(last - first + 1));
            if (c > 0xFFFF) {
                text += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += static_cast<wchar_t>(c);
            }
        }
        const FontSpec& font = round % 2 == 0 ? kHeadlineFont : kDescriptionFont;
        const ShapedLine line(page.dc(), programFont(font), text);
        EXPECT_GE(line.width(), 0) << "round " << round;
        line.draw(page.dc(), kLeft, kTop);
    }
}

TEST(Win32TextMeasurer, WhatIsMeasuredIsWhatTheScreenPaints) {
    // Text drawn after a line starts where the measurer says the line ends: a line and a space,
    // and the same line again at their measured width, are the two lines drawn as one.
    Win32TextMeasurer measurer;
    for (const FontSpec& font : {kHeadlineFont, FontSpec{"Arial Narrow", 9.75, false},
                                 FontSpec{"MS Sans Serif", 8.25, true}}) {
        for (const char* text : {"STORM CLOSES ROADS", "Storm closes coastal roads",
                                 kScripts[0].text, kScripts[3].text, kScripts[7].text}) {
            SCOPED_TRACE(std::string(font.name) + ": " + text);
            const std::string first = std::string(text) + " ";
            const int width = static_cast<int>(measurer.measure(first, font).width);
            ASSERT_LT(kLeft + 2 * width, kPageWidth);
            const BarPicture asOne = drawn(first + text, font);
            const BarPicture asTwo = drawn({{kLeft, first}, {kLeft + width, text}}, font);
            EXPECT_EQ(test::firstDifference(asOne, asTwo), "");
        }
        // The measurer's memory device context lays text out as the screen's does.
        HDC screen = ::GetDC(nullptr);
        const ShapedLine onScreen(screen, programFont(font), L"Storm closes coastal roads");
        ::ReleaseDC(nullptr, screen);
        EXPECT_EQ(measurer.measure("Storm closes coastal roads", font).width, onScreen.width());
    }
}

} // namespace
} // namespace ticker
