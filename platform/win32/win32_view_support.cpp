/*
 * Gives the Win32 views cached GDI brushes and fonts, and a way to name a window's client area for
 * screen readers. Brushes are keyed by colour. Fonts are keyed by name, points, boldness and
 * scale. Both kinds are created on first request and stay in function-local maps. When
 * win32_fonts.h is present, fonts follow its font choice.
 */
#include "platform/win32/win32_view_support.h"

#include "platform/win32/win32_text.h"
#if __has_include("platform/win32/win32_fonts.h")
#include "platform/win32/win32_fonts.h"
#endif

#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ticker {

namespace {
constexpr double kViewLayoutDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
} // namespace

HBRUSH solidBrush(Colour colour) {
    static std::map<Colour, HBRUSH> brushes;
    if (const auto it = brushes.find(colour); it != brushes.end()) {
        return it->second;
    }
    HBRUSH brush = ::CreateSolidBrush(colourRef(colour));
    brushes.emplace(colour, brush);
    return brush;
}

HFONT viewFont(const FontSpec& spec, double scale) {
#if __has_include("platform/win32/win32_fonts.h")
    // At the layout's own resolution, the very font the text measurer measures with.
    if (scale == 1.0) {
        return programFont(spec);
    }
#endif
    static std::map<std::tuple<std::string, double, bool, double>, HFONT> fonts;
    const auto key = std::make_tuple(spec.name, spec.points, spec.bold, scale);
    if (const auto it = fonts.find(key); it != fonts.end()) {
        return it->second;
    }
    LOGFONTW face{};
#if __has_include("platform/win32/win32_fonts.h")
    // The font mapping's face and weight, its height in the screen's pixels.
    const FontChoice choice = chooseFont(spec);
    // A negative height asks GDI for the character height rather than the cell height; a 16-pixel
    // choice at scale 1.5 gives -24.
    face.lfHeight = -static_cast<LONG>(std::lround(choice.pixelHeight * scale));
    face.lfWeight = choice.weight;
    // The name is cut to leave room for lfFaceName's terminating null; face was zero-filled, so
    // the copy needs none.
    const std::wstring name = choice.face.substr(0, LF_FACESIZE - 1);
#else
    // With no font mapping, points become pixels at 96 dpi: 12 points at scale 1 is 12 × 96 / 72 =
    // 16, so lfHeight is -16.
    face.lfHeight =
        -static_cast<LONG>(std::lround(spec.points * kViewLayoutDpi / kPointsPerInch * scale));
    face.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    const std::wstring name = wideText(spec.name).substr(0, LF_FACESIZE - 1);
#endif
    face.lfCharSet = DEFAULT_CHARSET;
    std::copy(name.begin(), name.end(), face.lfFaceName);
    HFONT font = ::CreateFontIndirectW(&face);
    fonts.emplace(key, font);
    return font;
}

void nameForScreenReaders(HWND window, const std::wstring& text) {
    IAccPropServices* services = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&services))) ||
        !services) {
        return;
    }
    services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_NAME, text.c_str());
    services->Release();
}

} // namespace ticker
