#pragma once

#include <cstdint>
#include <string>

namespace ticker {

class WindowBase;

/// Message-box styles, numbered as the Windows MessageBox style flags (MB_OK is 0,
/// MB_ICONEXCLAMATION 48).
namespace mb_style {
inline constexpr std::int32_t OkOnly = 0;
inline constexpr std::int32_t Exclamation = 48; ///< OK button and the exclamation-mark icon
} // namespace mb_style

/// Modal message boxes.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    MessageBox() = default;
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    /// Shows `text` (bytes of the system code page, CR LF between lines) under
    /// `title` with `style`, in front of `parent` when given, and returns when the
    /// user has closed it. Other events are not handled meanwhile except painting.
    virtual void show(const std::string& text, const std::string& title, std::int32_t style,
                      WindowBase* parent) = 0;
};

} // namespace ticker
