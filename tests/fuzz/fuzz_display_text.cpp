// Any bytes as a feed's text: what the bar shows is well-formed UTF-8 in every encoding a
// feed may declare, decoding references never makes text longer than the UTF-8 it came from
// (a reference is never shorter than the character it stands for), and a link to open has
// no blank at either end.
#include "news/display_text.h"
#include "platform/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ticker::declaredEncoding(text);
    for (const auto encoding : {ticker::FeedEncoding::Utf8, ticker::FeedEncoding::Latin1,
                                ticker::FeedEncoding::Windows1252}) {
        const std::string utf8 = ticker::toUtf8(text, encoding);
        const std::string shown = ticker::decodeCharacterReferences(utf8);
        if (!ticker::isUtf8(utf8) || !ticker::isUtf8(shown) || shown.size() > utf8.size()) {
            std::abort();
        }
        const std::string link = ticker::linkToOpen(text, encoding);
        if (!link.empty() && (link.front() == ' ' || link.back() == ' ')) {
            std::abort();
        }
    }
    return 0;
}
