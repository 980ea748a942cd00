/*
 * Turns the program's font specs into GDI fonts and finds faces for text those fonts lack.
 * `chooseFont` maps a spec's name, points and bold flag to a face, weight and pixel height, and
 * falls back through a fixed table of substitutes when the named face is missing. `programFont`
 * creates one HFONT per spec and keeps it. `faceInstalled` asks the screen's font enumeration once
 * per face and remembers the answer in a static map that every lookup shares.
 * `installedFallbackFaces` filters an ordered list of script faces once, and `fallbackFont` copies
 * a base font into one of those faces.
 */
#include "platform/win32/win32_fonts.h"

#include "platform/win32/win32_text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

namespace ticker {

namespace {

constexpr double kPointsPerInch = 72.0;
// When this face is replaced by a substitute, the substitute is drawn bold.
constexpr const char* kHeadlineFace = "D4 Urodovov";

struct Substitution {
    const char* family;
    std::vector<std::wstring> faces;
};

/// The program's fonts and the faces that take their place where they are missing: Windows
/// has Arial and MS Sans Serif; Arial Narrow comes with some other programs only; the
/// Liberation faces are their metric twins on a machine that has those instead.
const std::vector<Substitution>& substitutionTable() {
    static const std::vector<Substitution> table = {
        {kHeadlineFace, {L"Verdana", L"DejaVu Sans", L"Tahoma", L"Arial"}},
        {"Arial", {L"Arial", L"Liberation Sans"}},
        {"Arial Narrow", {L"Arial Narrow", L"Liberation Sans Narrow", L"Arial"}},
        {"MS Sans Serif", {L"MS Sans Serif", L"Microsoft Sans Serif", L"Liberation Sans"}},
    };
    return table;
}

// The final TRUE makes the ordinal comparison ignore case, so "arial" matches "Arial".
bool sameName(const std::string& a, const char* b) {
    return ::CompareStringOrdinal(wideText(a).c_str(), -1, wideText(b).c_str(), -1, TRUE) ==
           CSTR_EQUAL;
}

// Any face reported sets the flag, and returning 0 stops the enumeration after that first match.
int CALLBACK noteFace(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metrics*/, DWORD /*type*/,
                      LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

} // namespace

std::vector<std::wstring> substituteFaces(const std::string& family) {
    for (const Substitution& s : substitutionTable()) {
        if (sameName(family, s.family)) {
            return s.faces;
        }
    }
    return {};
}

bool faceInstalled(const std::wstring& face) {
    static std::map<std::wstring, bool> known;
    // The name and its terminating zero must fit in lfFaceName, so empty or over-long names count
    // as not installed and are never cached.
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return false;
    }
    const auto it = known.find(face);
    if (it != known.end()) {
        return it->second;
    }
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // copy writes no terminator; the zeroed LOGFONTW supplies it, and the length check guarantees
    // room for it.
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    const HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &wanted, &noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    // Both answers are cached, so a missing face is not enumerated again, and a face installed
    // later is not seen.
    known.emplace(face, found);
    return found;
}

FontChoice chooseFont(const FontSpec& spec) {
    FontChoice choice;
    choice.face = wideText(spec.name);
    choice.weight = spec.bold ? FW_BOLD : FW_NORMAL;
    // At a layout resolution of 96, 9 points give 9 * 96 / 72 = 12 pixels; the floor of 1 keeps
    // zero or tiny sizes valid.
    choice.pixelHeight =
        std::max(1, static_cast<int>(std::lround(spec.points * kLayoutDpi / kPointsPerInch)));
    // The named face wins when it is installed. Otherwise the first installed substitute is taken,
    // and with none the original name stays for GDI's own mapping.
    if (faceInstalled(choice.face)) {
        return choice;
    }
    for (const std::wstring& face : substituteFaces(spec.name)) {
        if (faceInstalled(face)) {
            choice.face = face;
            if (sameName(spec.name, kHeadlineFace)) {
                choice.weight = FW_BOLD;
            }
            break;
        }
    }
    return choice;
}

HFONT programFont(const FontSpec& spec) {
    // The cache is keyed by the exact name, points and bold flag, and each distinct spec creates
    // one GDI font that stays for the program's life.
    static std::map<std::tuple<std::string, double, bool>, HFONT> made;
    const auto key = std::make_tuple(spec.name, spec.points, spec.bold);
    const auto it = made.find(key);
    if (it != made.end()) {
        return it->second;
    }
    const FontChoice choice = chooseFont(spec);
    // A negative height asks GDI for the character height rather than the cell height.
    const HFONT font =
        ::CreateFontW(-choice.pixelHeight, 0, 0, 0, choice.weight, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, choice.face.c_str());
    made.emplace(key, font);
    return font;
}

std::vector<std::wstring> fallbackFaces() {
    using Faces = std::initializer_list<const wchar_t*>;
    std::vector<std::wstring> faces;
    const auto add = [&faces](Faces more) { faces.insert(faces.end(), more.begin(), more.end()); };
    // When the user-interface language is Japanese, the Japanese Han faces come before the Chinese
    // ones.
    const bool japaneseFirst = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
    const auto addHan = [&](Faces chinese, Faces japanese) {
        add(japaneseFirst ? japanese : chinese);
        add(japaneseFirst ? chinese : japanese);
    };
    // Windows' own: the user-interface faces (Latin, Greek, Cyrillic, Hebrew, Arabic), one
    // face or two per script family, emoji and symbols, and the catch-alls.
    add({L"Segoe UI", L"Arial", L"Tahoma"});
    addHan({L"Microsoft YaHei", L"Microsoft YaHei UI", L"Microsoft JhengHei", L"SimSun"},
           {L"Yu Gothic UI", L"Meiryo", L"MS Gothic"});
    add({L"Malgun Gothic", L"Nirmala UI", L"Mangal", L"Leelawadee UI", L"Segoe UI Emoji",
         L"Segoe UI Symbol", L"Segoe UI Historic", L"Ebrima", L"Gadugi", L"Sylfaen",
         L"Myanmar Text", L"Microsoft Himalaya", L"Mongolian Baiti", L"Javanese Text",
         L"Arial Unicode MS"});
    // Free faces, for a system that has those instead.
    add({L"DejaVu Sans", L"Noto Sans"});
    addHan({L"Noto Sans CJK SC", L"Noto Sans CJK TC"}, {L"Noto Sans CJK JP"});
    add({L"Noto Sans CJK KR", L"Noto Sans Devanagari", L"Noto Sans Hebrew", L"Noto Sans Arabic",
         L"Noto Sans Bengali", L"Noto Sans Tamil", L"Noto Sans Thai", L"Noto Sans Symbols",
         L"Noto Sans Symbols2", L"Noto Emoji", L"Droid Sans Fallback", L"WenQuanYi Zen Hei",
         L"WenQuanYi Micro Hei", L"Lohit Devanagari", L"FreeSans", L"FreeSerif", L"Symbola",
         L"Unifont"});
    return faces;
}

const std::vector<std::wstring>& installedFallbackFaces() {
    // The list is filtered on the first call only, keeping the order of `fallbackFaces`, so
    // earlier faces are preferred.
    static const std::vector<std::wstring> installed = [] {
        std::vector<std::wstring> faces;
        for (const std::wstring& face : fallbackFaces()) {
            if (faceInstalled(face)) {
                faces.push_back(face);
            }
        }
        return faces;
    }();
    return installed;
}

HFONT fallbackFont(HFONT base, const std::wstring& face) {
    static std::map<std::pair<HFONT, std::wstring>, HFONT> made;
    const auto key = std::make_pair(base, face);
    if (const auto it = made.find(key); it != made.end()) {
        return it->second;
    }
    LOGFONTW font{};
    // When `base` cannot be read as a LOGFONTW, `base` itself is returned and nothing is cached.
    if (::GetObjectW(base, sizeof font, &font) != static_cast<int>(sizeof font)) {
        return base;
    }
    // The whole name is cleared so no tail of the base face survives, and the copy stops short to
    // leave a terminator.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    font.lfCharSet = DEFAULT_CHARSET;
    const HFONT created = ::CreateFontIndirectW(&font);
    // A failed creation is cached as `base`, so it is not retried.
    made.emplace(key, created ? created : base);
    return created ? created : base;
}

} // namespace ticker
