// The Win32 platform's side of the bar window's contract (tests/contract/bar_window_contract.h):
// the bar on the screen under Wine, read back from the screen.
#include "tests/win32/bar_window_factory.h"

#include "platform/win32/win32_bar_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text_measurer.h"
#include "tests/win32/win32_test_support.h"

#include <array>
#include <cctype>
#include <string>

namespace ticker::test {

// Copies a bitmap's pixels out as 32-bit values, one per pixel and rows top to bottom; a null
// bitmap, or one GetObjectW cannot describe, gives an empty picture. A 400 by 67 bitmap, for
// example, gives 26800 pixels.
BarPicture bitmapPicture(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info)) {
        return {};
    }
    BarPicture picture{static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = picture.width;
    format.bmiHeader.biHeight = -picture.height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // GetDIBits needs a device context for the conversion, so the screen's is borrowed and given
    // back straight after.
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(),
                &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

namespace {

constexpr std::int32_t kTwips = kTwipsPerPixel;

} // namespace

// Reads back what the window shows. Its client area is copied from the window's device context
// into a compatible bitmap with BitBlt, and that bitmap is turned into a picture by bitmapPicture.
BarPicture windowPicture(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    HDC window = ::GetDC(hwnd);
    HDC copy = ::CreateCompatibleDC(window);
    HBITMAP bitmap = ::CreateCompatibleBitmap(window, client.right, client.bottom);
    // The memory context's old object is selected back before the context is deleted, which leaves
    // the bitmap free to be read and then deleted.
    HGDIOBJ old = ::SelectObject(copy, bitmap);
    ::BitBlt(copy, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ::SelectObject(copy, old);
    ::DeleteDC(copy);
    ::ReleaseDC(hwnd, window);
    BarPicture picture = bitmapPicture(bitmap);
    ::DeleteObject(bitmap);
    // The screen has no alpha to speak of.
    for (std::uint32_t& p : picture.pixels) {
        // Masking keeps the low 24 bits, the colour, so pictures compare equal whatever the top
        // byte held.
        p &= 0xFFFFFF;
    }
    return picture;
}

namespace {

/// Whether `cursor` is the program's pointing hand drawn at `size` (1, or 2 for the double-size
/// drawing): a pointer, its hot spot on the fingertip.
bool isProgramHand(HCURSOR cursor, int size) {
    // GetIconInfo hands back two bitmaps the caller owns, so both are deleted before returning. A
    // match needs fIcon false, meaning a cursor, and a hot spot at (5 × size, 0): x is 5 for size
    // 1 and 10 for size 2.
    ICONINFO hand{};
    if (!::GetIconInfo(cursor, &hand)) {
        return false;
    }
    ::DeleteObject(hand.hbmColor);
    ::DeleteObject(hand.hbmMask);
    return !hand.fIcon && hand.xHotspot == static_cast<DWORD>(5 * size) && hand.yHotspot == 0;
}

/// Places `bar`, 400 by 67 logical pixels, with its top-left corner on the screen's pixel (x, y)
/// at any scaling.
void place(Win32BarWindow& bar, int x, int y) {
    // Only the corner is converted from screen pixels to twips at the bar's scale. The size is
    // given in logical pixels times kTwips.
    bar.move(twipsOfScreenPixels(x, bar.scale()), twipsOfScreenPixels(y, bar.scale()), 400 * kTwips,
             kBarInnerHeight * kTwips);
}

class Win32BarWindowProbe : public BarWindowProbe {
  public:
    // The bar is attached, placed at screen pixel (100, 500), kept topmost and shown at
    // construction, so tests can read it at once.
    Win32BarWindowProbe(const BarModel& model, BarEvents& events) : model_(model), events_(events) {
        bar_.attach(model, events);
        place(bar_, 100, 500);
        bar_.setTopMost(true);
        bar_.show();
    }

    // An empty reason lets every contract test run on this platform.
    std::string cannotTest() const override { return {}; }
    double scale() const override { return bar_.scale(); }
    BarWindow& window() override { return bar_; }
    std::uint64_t paintedRevision() const override { return bar_.paintedRevision(); }
    BarPicture shown() override { return windowPicture(bar_.hwnd()); }

    // The second window is made once, at (100, 700) below the bar. Each call attaches it to the
    // current model and pumps messages, forcing paints, until its painted revision equals the
    // model's. That way the picture is a full paint of the latest model.
    BarPicture wholePaint() override {
        // The window that sees the bar afresh, below the bar.
        if (!fresh_) {
            fresh_ = std::make_unique<Win32BarWindow>();
            place(*fresh_, 100, 700);
            fresh_->setTopMost(true);
            fresh_->show();
        }
        fresh_->attach(model_, events_);
        pumpUntil([&] {
            ::UpdateWindow(fresh_->hwnd());
            return fresh_->paintedRevision() == model_.revision();
        });
        return windowPicture(fresh_->hwnd());
    }

    void paintCornerNow() override {
        // Invalidates only the client's top-left pixel and paints it at once.
        RECT corner{0, 0, 1, 1};
        ::RedrawWindow(bar_.hwnd(), &corner, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

    BarPicture programPicture(const char* name) override {
        // The resource name is the picture's name in upper case, with "_2X" added for double-size
        // pictures: "close" at picture scale 2 looks up "CLOSE_2X".
        std::wstring resource;
        for (const char* c = name; *c; ++c) {
            resource += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(*c)));
        }
        if (pictureScale(bar_.scale()) == 2) {
            resource += L"_2X";
        }
        auto* bitmap =
            static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), resource.c_str(),
                                              IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        BarPicture picture = bitmapPicture(bitmap);
        ::DeleteObject(bitmap);
        return picture;
    }

    std::string toolTipAt(double x, double y) override { return bar_.toolTipAt(x, y); }

    SeenPointer pointerAt(double x, double y) override {
        const HCURSOR cursor = bar_.cursorAt(x, y);
        // System cursors loaded with LoadCursorW are shared handles, so comparing handles is
        // enough to recognise them.
        if (cursor == ::LoadCursorW(nullptr, IDC_ARROW)) {
            return SeenPointer::Arrow;
        }
        if (cursor == ::LoadCursorW(nullptr, IDC_SIZEALL)) {
            return SeenPointer::SizeAll;
        }
        return isProgramHand(cursor, pictureScale(bar_.scale())) ? SeenPointer::ProgramHand
                                                                 : SeenPointer::Other;
    }

    void releaseKey(ContractKey key, std::int16_t shift) override {
        // The window reads the shift keys from this thread's keyboard state, as the user's
        // hands left it.
        std::array<BYTE, 256> before{};
        ::GetKeyboardState(before.data());
        // Only the Shift, Ctrl and Alt entries change, each to 0x80 (down) or 0, and the earlier
        // state is put back once the message has been handled.
        std::array<BYTE, 256> held = before;
        held[VK_SHIFT] = (shift & shift_mask::Shift) ? 0x80 : 0;
        held[VK_CONTROL] = (shift & shift_mask::Ctrl) ? 0x80 : 0;
        held[VK_MENU] = (shift & shift_mask::Alt) ? 0x80 : 0;
        ::SetKeyboardState(held.data());
        // F1 and F2 map to their virtual keys, and any other key is sent as 'A'. The lParam
        // 0xC0000001 carries a repeat count of 1 with the previous-state and transition bits set,
        // as a key release has.
        const WPARAM code = key == ContractKey::F1 ? VK_F1 : key == ContractKey::F2 ? VK_F2 : 'A';
        // With Alt held the system reports the key as a "system" key.
        const UINT message = (shift & shift_mask::Alt) ? WM_SYSKEYUP : WM_KEYUP;
        ::SendMessageW(bar_.hwnd(), message, code, static_cast<LPARAM>(0xC0000001));
        ::SetKeyboardState(before.data());
    }

  private:
    // Held by reference: the caller must keep the model and events alive as long as the probe,
    // since the fresh window is attached to them too.
    const BarModel& model_;
    BarEvents& events_;
    Win32BarWindow bar_;
    std::unique_ptr<Win32BarWindow> fresh_;
};

} // namespace

std::unique_ptr<TextMeasurer> makeTextMeasurer() {
    return std::make_unique<Win32TextMeasurer>();
}

// Each call builds a new probe, and with it a new bar shown on top of the screen.
std::unique_ptr<BarWindowProbe> makeBarWindowProbe(const BarModel& model, BarEvents& events) {
    return std::make_unique<Win32BarWindowProbe>(model, events);
}

} // namespace ticker::test
