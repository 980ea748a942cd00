/*
 * Works out screen scales for layout and loads the program's bitmaps, cursor and icon from the
 * executable's resources. The scale comes from the newest DPI function the system offers, looked
 * up at run time, and falls back from the window to its monitor to the system DPI. Pictures are
 * loaded for density 1 or 2 and, when the bar needs another size, are stretched once with halftone
 * filtering. Every loaded or scaled handle stays in a function-local map for the process's life;
 * none is freed, and the maps have no lock.
 */
#include "platform/win32/win32_pictures.h"

#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace ticker {

namespace {

constexpr double kLayoutDpi = 96.0;
/// The icon resource: the first, which Explorer shows for the executable.
constexpr WORD kIconResource = 1;

HINSTANCE programModule() {
    return ::GetModuleHandleW(nullptr);
}

// The resource name is the picture name in upper case, with _2X added for double density: ("logo",
// 2) gives LOGO_2X and ("logo", 1) gives LOGO.
std::wstring resourceName(const std::string& name, int scale) {
    std::wstring wide;
    for (const char c : name) {
        wide += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (scale > 1) {
        wide += L"_2X";
    }
    return wide;
}

} // namespace

double displayScale() {
    // Computed on the first call only, so later changes of the system DPI are not seen. Without a
    // screen DC, or with a zero DPI, the scale is 1; at 144 dpi it is 144 / 96 = 1.5.
    static const double scale = [] {
        HDC screen = ::GetDC(nullptr);
        const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen) {
            ::ReleaseDC(nullptr, screen);
        }
        return dpi > 0 ? dpi / kLayoutDpi : 1.0;
    }();
    return scale;
}

namespace {

/// A function of a system library that older versions of Windows lack: null there.
template <typename Function> Function systemFunction(const wchar_t* library, const char* name) {
    HMODULE module = ::GetModuleHandleW(library);
    if (!module) {
        // When the process has not loaded the library yet, it is loaded from the system directory
        // only.
        module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    return module
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
               : nullptr;
}

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI

} // namespace

double monitorScale(HMONITOR monitor) {
    static const auto getDpiForMonitor =
        systemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (monitor && getDpiForMonitor &&
        SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
        return y / kLayoutDpi;
    }
    return displayScale();
}

double windowScale(HWND window) {
    static const auto getDpiForWindow =
        systemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) {
            return dpi / kLayoutDpi;
        }
    }
    // MONITOR_DEFAULTTOPRIMARY yields the primary screen when the window is null or is on no
    // screen.
    return monitorScale(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

double primaryScale() {
    return monitorScale(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

int screenPixels(double logical, double scale) {
    // Halves round away from zero: 25 logical pixels at scale 1.5 is 37.5, which gives 38.
    return static_cast<int>(std::lround(logical * scale));
}

int pictureScale(double scale) {
    // A scale of exactly 1.0 or less keeps the ordinary drawing; 1.25 already takes the double
    // one.
    return scale > 1.0 ? 2 : 1;
}

HBITMAP programPicture(const std::string& name, int scale) {
    static std::map<std::pair<std::string, int>, HBITMAP> loaded;
    const auto key = std::make_pair(name, scale);
    if (const auto it = loaded.find(key); it != loaded.end()) {
        return it->second;
    }
    auto* bitmap =
        static_cast<HBITMAP>(::LoadImageW(programModule(), resourceName(name, scale).c_str(),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // A missing double-size resource falls back to the ordinary one, and that result is cached
    // under the double-size key too, so the failed load is not repeated. A missing ordinary
    // picture is cached as null.
    if (!bitmap && scale > 1) {
        bitmap = programPicture(name, 1);
    }
    loaded.emplace(key, bitmap);
    return bitmap;
}

HBITMAP shownPicture(const std::string& name, int width, int height, double scale) {
    HBITMAP drawing = programPicture(name, pictureScale(scale));
    BITMAP info{};
    // The scale-1 and scale-2 drawings are different handles, so the scaled copies of each are
    // cached under separate keys.
    if (!drawing || !::GetObjectW(drawing, sizeof info, &info) || width <= 0 || height <= 0) {
        return nullptr;
    }
    if (info.bmWidth == width && info.bmHeight == height) {
        return drawing;
    }
    static std::map<std::tuple<HBITMAP, int, int>, HBITMAP> scaled;
    const auto key = std::make_tuple(drawing, width, height);
    if (const auto it = scaled.find(key); it != scaled.end()) {
        return it->second;
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so its first row is the top of the picture.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC from = ::CreateCompatibleDC(nullptr);
    HDC to = ::CreateCompatibleDC(nullptr);
    if (picture && from && to) {
        HGDIOBJ oldFrom = ::SelectObject(from, drawing);
        HGDIOBJ oldTo = ::SelectObject(to, picture);
        ::SetStretchBltMode(to, HALFTONE);
        ::SetBrushOrgEx(to, 0, 0, nullptr);
        ::StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(from, oldFrom);
        ::SelectObject(to, oldTo);
    }
    if (from) {
        ::DeleteDC(from);
    }
    if (to) {
        ::DeleteDC(to);
    }
    // A failed creation is cached as null as well, so later calls for that size return null
    // without trying again.
    scaled.emplace(key, picture);
    return picture;
}

HCURSOR handPointer(int scale) {
    static std::map<int, HCURSOR> loaded;
    if (const auto it = loaded.find(scale); it != loaded.end()) {
        return it->second;
    }
    // The cursor's own size, not the system's pointer size: the picture is drawn for it.
    auto* cursor = static_cast<HCURSOR>(
        ::LoadImageW(programModule(), resourceName("hand", scale).c_str(), IMAGE_CURSOR, 0, 0, 0));
    if (!cursor) {
        // The system's hand is used when the program's cursor resource cannot be loaded.
        cursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)); // IDC_HAND
    }
    loaded.emplace(scale, cursor);
    return cursor;
}

HICON programIcon(int size) {
    static std::map<int, HICON> loaded;
    if (const auto it = loaded.find(size); it != loaded.end()) {
        return it->second;
    }
    auto* icon = static_cast<HICON>(
        ::LoadImageW(programModule(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, 0));
    // A failed load is cached as null, so later calls for that size return null without trying
    // again.
    loaded.emplace(size, icon);
    return icon;
}

} // namespace ticker
