#pragma once

#include "platform/text_measurer.h"
#include "platform/win32/win32_api.h"

#include <string>
#include <vector>

namespace ticker {

/// Labels are laid out at this fixed resolution: a point is 96/72 pixel on every display.
inline constexpr double kLayoutDpi = 96.0;

/// How a font the program names is asked of the system.
struct FontChoice {
    std::wstring face;
    int weight = FW_NORMAL;
    /// The characters' height in pixels (a negative LOGFONT height asks for exactly that).
    int pixelHeight = 0;
    bool operator==(const FontChoice&) const = default;
};

/// The faces that stand in for the font the program names `family`, best first; the family
/// itself comes first when it is a font Windows has. Empty for a font the program does not
/// name. "D4 Urodovov", the headline's own display face, is not a font of the system: its
/// stand-ins are clear, wide sans faces drawn bold, as solid as a headline should be
/// (Verdana on Windows, the DejaVu Sans the Linux build draws it in where Windows has that).
std::vector<std::wstring> substituteFaces(const std::string& family);

/// The face, weight and height `spec` is drawn in on this machine: the family itself when it
/// is installed, else its first installed stand-in (drawn bold when it stands in for the
/// headline face), else the family's name, for the system's own matching to resolve;
/// `spec.points` as whole pixels at 96 dpi.
FontChoice chooseFont(const FontSpec& spec);

/// True when a face of that name is installed.
bool faceInstalled(const std::wstring& face);

/// The font `spec` is drawn and measured in (`chooseFont`), made once and kept until the
/// process ends: the text measurer and the bar's painting both select these, so what is
/// measured is what is painted. User-interface thread.
HFONT programFont(const FontSpec& spec);

/// The faces that may hold the characters a program font lacks (Chinese, Japanese, emoji,
/// the scripts of India, Hebrew, Arabic ...), best first: the faces Windows brings for the
/// world's scripts, then free faces that other systems have (Noto, DejaVu, Droid Sans
/// Fallback, Symbola ...). Where the user's language is Japanese, the Japanese faces come
/// before the Chinese ones, so that shared ideographs take the Japanese forms.
std::vector<std::wstring> fallbackFaces();

/// Of `fallbackFaces()`, those installed on this machine, in the same order; looked up once.
const std::vector<std::wstring>& installedFallbackFaces();

/// `base` (a font made once and kept, as `programFont` makes them) in `face`: the same
/// height, weight and style, so that its glyphs sit beside the base font's. Made once per
/// font and face and kept until the process ends. User-interface thread.
HFONT fallbackFont(HFONT base, const std::wstring& face);

} // namespace ticker
