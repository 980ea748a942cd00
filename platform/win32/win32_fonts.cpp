#include "platform/win32/win32_fonts.h"

#include "platform/win32/win32_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ticker {

namespace {

constexpr double kPointsPerInch = 72.0;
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

bool sameName(const std::string& a, const char* b) {
    return ::CompareStringOrdinal(wideText(a).c_str(), -1, wideText(b).c_str(), -1, TRUE) ==
           CSTR_EQUAL;
}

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
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return false;
    }
    const auto it = known.find(face);
    if (it != known.end()) {
        return it->second;
    }
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    const HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &wanted, &noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    known.emplace(face, found);
    return found;
}

FontChoice chooseFont(const FontSpec& spec) {
    FontChoice choice;
    choice.face = wideText(spec.name);
    choice.weight = spec.bold ? FW_BOLD : FW_NORMAL;
    choice.pixelHeight =
        std::max(1, static_cast<int>(std::lround(spec.points * kLayoutDpi / kPointsPerInch)));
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
    static std::map<std::tuple<std::string, double, bool>, HFONT> made;
    const auto key = std::make_tuple(spec.name, spec.points, spec.bold);
    const auto it = made.find(key);
    if (it != made.end()) {
        return it->second;
    }
    const FontChoice choice = chooseFont(spec);
    const HFONT font =
        ::CreateFontW(-choice.pixelHeight, 0, 0, 0, choice.weight, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, choice.face.c_str());
    made.emplace(key, font);
    return font;
}

} // namespace ticker
