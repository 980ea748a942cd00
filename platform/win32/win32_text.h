#pragma once

#include <string>
#include <string_view>

namespace ticker {

/// The program's texts (UTF-8) as the wide text of the Windows API, and back. Text crosses
/// into UTF-16 only at this edge. Bytes that are not UTF-8 become U+FFFD.
std::wstring wideText(std::string_view text);
std::string programText(std::wstring_view text);

/// Text in the system code page (what the program's paths, names and message-box texts are
/// given in, platform/native_path.h) as wide text.
std::wstring wideCodePageText(std::string_view text);

} // namespace ticker
